#!/usr/bin/env python3
"""Draws the device pictures (48 x 48 GIFs, one look for every type) into resources/gif/."""
import math
import os

W = H = 48
PALETTE = [
    (255, 255, 255),  # 0 background
    (24, 56, 104),    # 1 tile
    (58, 110, 180),   # 2 tile light edge
    (240, 240, 240),  # 3 glyph
    (250, 190, 40),   # 4 accent
    (16, 32, 64),     # 5 shadow
    (120, 200, 120),  # 6 green
    (230, 90, 80),    # 7 red
]


def canvas():
    img = [[0] * W for _ in range(H)]
    # Rounded tile with a light upper edge and a shadow below.
    for y in range(H):
        for x in range(W):
            r = 7
            cx = min(max(x, r + 1), W - r - 2)
            cy = min(max(y, r + 1), H - r - 3)
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = 2 if y < 5 else 1
    for x in range(6, W - 6):
        img[H - 2][x] = 5
    return img


def rect(img, x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(H, y1 + 1)):
        for x in range(max(0, x0), min(W, x1 + 1)):
            img[y][x] = c


def line(img, x0, y0, x1, y1, c, width=1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = round(x0 + (x1 - x0) * i / steps)
        y = round(y0 + (y1 - y0) * i / steps)
        rect(img, x - width // 2, y - width // 2, x + (width - 1) // 2, y + (width - 1) // 2, c)


def circle(img, cx, cy, r, c, fill=False):
    for y in range(H):
        for x in range(W):
            d = math.hypot(x - cx, y - cy)
            if (fill and d <= r) or (not fill and abs(d - r) < 0.8):
                img[y][x] = c


def connector(img, x, y):
    """A serial connector (the common mark of every type), 12 wide, at x, y."""
    for row in range(9):
        inset = row // 4
        rect(img, x + inset, y + row, x + 11 - inset, y + row, 3)
    for i in range(4):
        img[y + 2][x + 2 + i * 2] = 1
    for i in range(3):
        img[y + 5][x + 3 + i * 2] = 1


def arrow(img, x0, y, x1, c):
    line(img, x0, y, x1, y, c, 2)
    d = 1 if x1 > x0 else -1
    for i in range(4):
        line(img, x1 - d * i, y - i, x1 - d * i, y + i, c)


def tcp_server(img):
    connector(img, 5, 19)
    rect(img, 30, 9, 41, 38, 3)
    for yy in (14, 22, 30):
        rect(img, 32, yy, 39, yy + 2, 1)
        img[yy + 1][38] = 6
    arrow(img, 18, 23, 28, 4)


def tcp_client(img):
    connector(img, 5, 19)
    circle(img, 36, 23, 8, 3)
    line(img, 28, 23, 44, 23, 3)
    line(img, 36, 15, 36, 31, 3)
    circle(img, 36, 23, 4, 3)
    arrow(img, 18, 23, 26, 4)


def redirector(img):
    connector(img, 4, 11)
    connector(img, 32, 27)
    arrow(img, 17, 15, 30, 4)
    arrow(img, 30, 31, 17, 6)


def udp(img):
    connector(img, 5, 19)
    for i, yy in enumerate((13, 23, 33)):
        for xx in range(20, 42, 5):
            rect(img, xx, yy, xx + 2, yy + 1, 4 if i == 1 else 3)


def bridge(img):
    for xx in (6, 36):
        rect(img, xx, 14, xx + 5, 33, 3)
    for i in range(25):
        x = 11 + i
        y = 22 - round(8 * math.sin(math.pi * i / 24))
        rect(img, x, y, x, y + 1, 4)
    rect(img, 11, 27, 36, 28, 3)


def spy(img):
    for x in range(8, 41):
        t = (x - 24) / 16
        h = round(9 * math.sqrt(max(0.0, 1 - t * t)))
        img[23 - h][x] = 3
        img[23 + h][x] = 3
    circle(img, 24, 23, 6, 4, fill=True)
    circle(img, 24, 23, 2.5, 5, fill=True)


def lzw_literal_stream(indices):
    """LZW data that emits every pixel as a literal, clearing often enough to keep 9-bit codes."""
    codes, bits, nbits, out = [], 0, 0, bytearray()
    clear, end = 256, 257
    codes.append(clear)
    run = 0
    for v in indices:
        codes.append(v)
        run += 1
        if run == 254:
            codes.append(clear)
            run = 0
    codes.append(end)
    for c in codes:
        bits |= c << nbits
        nbits += 9
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(img):
    out = bytearray(b"GIF89a")
    out += W.to_bytes(2, "little") + H.to_bytes(2, "little")
    out += bytes([0xF7, 0, 0])  # global colour table of 256 entries
    table = PALETTE + [(0, 0, 0)] * (256 - len(PALETTE))
    for r, g, b in table:
        out += bytes([r, g, b])
    out += b"\x2c" + (0).to_bytes(2, "little") * 2 + W.to_bytes(2, "little") + H.to_bytes(2, "little") + b"\x00"
    out += b"\x08"
    data = lzw_literal_stream([v for row in img for v in row])
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    out += b"\x00;"
    return bytes(out)


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gif")
    os.makedirs(here, exist_ok=True)
    for rid, draw in ((130, tcp_server), (131, tcp_client), (132, redirector), (133, udp), (147, bridge),
                      (149, spy)):
        img = canvas()
        draw(img)
        with open(os.path.join(here, f"{rid}.gif"), "wb") as f:
            f.write(gif(img))


if __name__ == "__main__":
    main()
