// Device contexts that draw: each context is a display context of the GDI table with drawing state
// kept here, beside it, and a surface it draws on (a window's client area or a selected bitmap).
#include "kernel/handle_table.h"
#include "ui/window.h"
#include "win/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace fw::ui {

namespace {

// Gives device contexts a memory surface to draw on and keeps the results readable. GetDC and
// CreateCompatibleDC register a context, SelectObject changes its brush, font or surface, and
// FillRect, DrawTextA and BitBlt convert to device coordinates, clip and change the surface. Text
// is not turned into pixels: it is recorded as entries with a rectangle, which later fills and
// copies remove or carry along. A window's surface outlives its contexts, so WindowTexts,
// WindowPixel and WindowDrawings can look at it after ReleaseDC. All tables sit in one State
// behind one lock.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels; // 0x00BBGGRR, as COLORREF
    std::vector<DrawnText> texts;
    int drawings = 0;
    // An unchanged size keeps the picture. A new size wipes it to white and drops the texts, while
    // the drawings count goes on.
    void Resize(int w, int h) {
        if (w == width && h == height)
            return;
        width = std::max(0, w);
        height = std::max(0, h);
        pixels.assign(static_cast<size_t>(width) * height, 0xFFFFFF);
        texts.clear();
    }
};

struct Context {
    // Null for the screen and for memory contexts.
    HWND window = nullptr;
    // Shared, not owned: contexts of one window draw on the same surface, and so do contexts
    // holding the same bitmap.
    std::shared_ptr<Surface> surface;
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ brush = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF backColor = 0xFFFFFF;
    int backMode = OPAQUE;
    // The mapping mode and both extents are stored and handed back, but ToDevice does not use
    // them.
    int mapMode = MM_TEXT;
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    POINT windowOrg{0, 0};
};

struct State {
    // Guards all four maps. It is not recursive: helpers that take a State expect it to be held
    // and must not call a function that locks it again.
    std::mutex lock;
    std::map<HDC, Context> contexts;
    std::map<HWND, std::shared_ptr<Surface>> windows;
    // Pixels of bitmaps, entered when a compatible bitmap is created or when another bitmap is
    // first selected.
    std::map<HGDIOBJ, std::shared_ptr<Surface>> bitmaps;
    // The color of each solid brush. The entry also marks the handle as a brush, since GDI sees a
    // one-pixel bitmap.
    std::map<HGDIOBJ, COLORREF> brushes;
};

State& TheState() {
    return Immortal<State>();
}

bool IsLive(HDC dc) {
    // A live display context has a nonzero color depth; for a dead handle the query gives 0.
    return GetDeviceCaps(dc, BITSPIXEL) != 0;
}

// Handles are never reused, so records of deleted objects only wait here to be dropped.
void Prune(State& s) {
    // erase returns the following entry, so the walk goes on past a removed record. The sweep runs
    // for each new context and keeps the maps from growing with dead handles.
    for (auto it = s.contexts.begin(); it != s.contexts.end();)
        it = IsLive(it->first) ? std::next(it) : s.contexts.erase(it);
    for (auto it = s.bitmaps.begin(); it != s.bitmaps.end();)
        it = GetObjectA(it->first, 0, nullptr) ? std::next(it) : s.bitmaps.erase(it);
    for (auto it = s.brushes.begin(); it != s.brushes.end();)
        it = GetObjectA(it->first, 0, nullptr) ? std::next(it) : s.brushes.erase(it);
    for (auto it = s.windows.begin(); it != s.windows.end();)
        it = IsWindow(it->first) ? std::next(it) : s.windows.erase(it);
}

HDC NewContext(State& s, Context context) {
    // The handle comes from the GDI table and the drawing state is filed under it. If no handle
    // can be had, the prepared context is simply dropped.
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!dc)
        return nullptr;
    Prune(s);
    context.font = GetStockObject(SYSTEM_FONT);
    s.contexts[dc] = std::move(context);
    return dc;
}

Context* Of(State& s, HDC dc) {
    auto it = s.contexts.find(dc);
    // The liveness test is needed because DeleteDC can end a context without telling this table.
    // The pointer is good only while the lock is held.
    return it != s.contexts.end() && IsLive(dc) ? &it->second : nullptr;
}

// Runs f on the context under the lock; the fallback when the context is not one of ours.
template <class R, class F> R WithContext(HDC dc, R fallback, F f) {
    // The callback runs with the lock held, so it may use the helpers here but not the public
    // functions that lock.
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Context* c = Of(s, dc);
    return c ? f(s, *c) : fallback;
}

std::shared_ptr<Surface> WindowSurface(State& s, HWND window) {
    auto& surface = s.windows[window];
    if (!surface)
        surface = std::make_shared<Surface>();
    RECT client{};
    GetClientRect(window, &client);
    // The size is brought up to date when a context is requested, not while the window changes.
    // After a resize the next GetDC therefore starts on a white surface.
    surface->Resize(client.right, client.bottom);
    return surface;
}

// Logical to device coordinates: only the window origin moves them (the text mapping mode).
POINT ToDevice(const Context& c, POINT p) {
    // With the origin at (10, 20) the logical point (15, 25) lands on (5, 5).
    return POINT{p.x - c.windowOrg.x, p.y - c.windowOrg.y};
}
RECT ToDevice(const Context& c, const RECT& r) {
    const POINT a = ToDevice(c, POINT{r.left, r.top});
    const POINT b = ToDevice(c, POINT{r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

RECT Clip(const RECT& r, const Surface& s) {
    // Without any overlap the result is turned inside out, right of its own right edge or below
    // its bottom. Callers must test it with Empty.
    RECT out;
    out.left = std::max<LONG>(r.left, 0);
    out.top = std::max<LONG>(r.top, 0);
    out.right = std::min<LONG>(r.right, s.width);
    out.bottom = std::min<LONG>(r.bottom, s.height);
    return out;
}
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
bool Inside(const RECT& inner, const RECT& outer) {
    // Shared edges count as inside, so a text exactly as large as a fill is covered by it.
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

COLORREF BrushColor(State& s, HBRUSH brush) {
    // A brush comes in three forms: a solid brush from the table, a small number for a system
    // color, or a stock object. Whatever is none of these gives CLR_INVALID, which SelectObject
    // also uses to tell brushes from other objects.
    if (auto it = s.brushes.find(brush); it != s.brushes.end())
        return it->second;
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(brush);
    if (value > 0 && value <= 31)
        return GetSysColor(static_cast<int>(value) - 1); // COLOR_x + 1
    // The five stock brushes from white to black are numbered 0 to 4, so the number is also the
    // index into the color table. NULL_BRUSH is 5 and has no color here.
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i)
        if (brush == GetStockObject(i)) {
            static const COLORREF stock[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
            return stock[i];
        }
    return CLR_INVALID;
}

void Fill(Surface& surface, const RECT& device, COLORREF color) {
    // Clipping first keeps each row inside the pixel vector; a fill wholly outside changes nothing
    // and is not counted.
    const RECT r = Clip(device, surface);
    if (Empty(r))
        return;
    for (int y = r.top; y < r.bottom; ++y)
        std::fill_n(surface.pixels.begin() + static_cast<size_t>(y) * surface.width + r.left,
                    r.right - r.left, color);
    // What lay wholly under the fill is painted over.
    std::erase_if(surface.texts, [&](const DrawnText& t) { return Inside(t.rect, r); });
    ++surface.drawings;
}

TEXTMETRICA Metrics(HGDIOBJ font) {
    LOGFONTA description{};
    // A null handle or an object that is not a font falls back to the system font, so there is
    // always a description to work from.
    if (!font || GetObjectA(font, sizeof description, &description) != sizeof description)
        GetObjectA(GetStockObject(SYSTEM_FONT), sizeof description, &description);
    // A character height (negative) of 11 pixels is a cell of 13; a cell height is taken as it is.
    int height = description.lfHeight;
    if (height < 0)
        height = (-height * 13 + 10) / 11;
    if (height == 0)
        height = 13;
    TEXTMETRICA m{};
    m.tmHeight = height;
    // The other measures scale from a 13-pixel cell: ascent 10, descent 3, internal leading 2,
    // average width 6. That matches the 6 x 13 base units of the dialogs. The descent is what the
    // ascent leaves, so the two add up to the height at any size.
    m.tmAscent = height * 10 / 13;
    m.tmDescent = height - m.tmAscent;
    m.tmInternalLeading = height - height * 11 / 13;
    m.tmExternalLeading = 0;
    m.tmAveCharWidth = description.lfWidth > 0 ? description.lfWidth : std::max(1, height * 6 / 13);
    m.tmMaxCharWidth = m.tmAveCharWidth * 2;
    m.tmWeight = description.lfWeight ? description.lfWeight : FW_NORMAL;
    m.tmDigitizedAspectX = 96;
    m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFF;
    m.tmDefaultChar = '?';
    m.tmBreakChar = ' ';
    m.tmCharSet = description.lfCharSet;
    return m;
}

std::string Text(LPCSTR text, int length) {
    if (!text)
        return {};
    // A negative length means the text ends at its zero. With a length given, a zero that comes
    // earlier still ends it.
    return length < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<size_t>(length)));
}

} // namespace

std::vector<DrawnText> WindowTexts(HWND window) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(window);
    // A record may outlive its window until the next sweep, so the window itself is checked too.
    // The list is copied, so the caller can read it without the lock.
    return it != s.windows.end() && IsWindow(window) ? it->second->texts : std::vector<DrawnText>{};
}

COLORREF WindowPixel(HWND window, int x, int y) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end() || !IsWindow(window))
        return CLR_INVALID;
    const Surface& surface = *it->second;
    // The position is in client pixels from the top left; outside the surface there is no color to
    // report.
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height)
        return CLR_INVALID;
    return surface.pixels[static_cast<size_t>(y) * surface.width + x];
}

int WindowDrawings(HWND window) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(window);
    return it != s.windows.end() && IsWindow(window) ? it->second->drawings : 0;
}

} // namespace fw::ui

using namespace fw::ui;

HDC GetDC(HWND window) {
    if (window && !IsWindow(window))
        return nullptr;
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Context c;
    c.window = window;
    if (window)
        c.surface = WindowSurface(s, window);
    else
        c.surface = std::make_shared<Surface>(); // the screen: nothing is kept
    return NewContext(s, std::move(c));
}

int ReleaseDC(HWND, HDC dc) {
    {
        State& s = TheState();
        std::lock_guard<std::mutex> guard(s.lock);
        // Zero for a context that is not registered, which includes releasing one twice. A
        // window's picture stays, because the windows table holds its surface too.
        if (!s.contexts.erase(dc))
            return 0;
    }
    DeleteDC(dc);
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Context c;
    c.surface = std::make_shared<Surface>();
    c.surface->Resize(1, 1); // a memory context starts with a one-pixel bitmap
    return NewContext(s, std::move(c));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width < 0 || height < 0)
        return nullptr;
    HBITMAP bitmap = fw_CreateBitmap(width, height, nullptr);
    if (!bitmap)
        return nullptr;
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    auto surface = std::make_shared<Surface>();
    surface->Resize(width, height);
    // Resize fills with white, but a new compatible bitmap starts out black, as on Windows.
    std::fill(surface->pixels.begin(), surface->pixels.end(), 0x000000);
    // Entered at once, so SelectObject finds this surface and does not read the pixels from the
    // GDI bitmap.
    s.bitmaps[bitmap] = surface;
    return bitmap;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    // A solid brush is a one-pixel pattern.
    const DWORD pixel = color;
    HBRUSH brush = reinterpret_cast<HBRUSH>(fw_CreateBitmap(1, 1, &pixel));
    if (!brush)
        return nullptr;
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    // The mask also keeps a brush made from 0xFFFFFFFF from looking like CLR_INVALID.
    s.brushes[brush] = color & 0xFFFFFF;
    return brush;
}

HBRUSH GetSysColorBrush(int index) {
    // One is added so that color index 0 does not become a null handle; BrushColor takes it off
    // again.
    return reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(index + 1));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Context* c = Of(s, dc);
    if (!c || !object)
        return nullptr;
    // Brushes are tested before bitmaps, because a solid brush is a one-pixel bitmap to GDI and
    // would otherwise replace the surface.
    if (s.brushes.count(object) || BrushColor(s, static_cast<HBRUSH>(object)) != CLR_INVALID)
        return std::exchange(c->brush, object);
    // GetObjectA with no buffer returns the size of the object's description, which tells a font
    // from a bitmap.
    if (GetObjectA(object, 0, nullptr) == static_cast<int>(sizeof(LOGFONTA)))
        return std::exchange(c->font, object);
    if (GetObjectA(object, 0, nullptr) == static_cast<int>(sizeof(BITMAP))) {
        if (c->window)
            return nullptr; // only memory contexts take bitmaps
        auto& surface = s.bitmaps[object];
        // An unknown bitmap was made by another route: its pixels are read in once, and from then
        // on drawing goes to this surface.
        if (!surface) {
            BITMAP info{};
            GetObjectA(object, sizeof info, &info);
            surface = std::make_shared<Surface>();
            surface->Resize(info.bmWidth, info.bmHeight);
            fw_GetBitmapPixels(static_cast<HBITMAP>(object), surface->pixels.data(), surface->pixels.size());
        }
        c->surface = surface;
        HGDIOBJ previous = c->bitmap;
        c->bitmap = object;
        // The one-pixel bitmap a memory context starts with has no handle of its own.
        return previous ? previous : object;
    }
    return nullptr;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Context* c = Of(s, dc);
    // The color comes from the brush passed in, not from the one selected. A null brush has none
    // and the call returns 0.
    const COLORREF color = BrushColor(s, brush);
    if (!c || !rect || color == CLR_INVALID)
        return 0;
    Fill(*c->surface, ToDevice(*c, *rect), color);
    return 1;
}

// Makes a setter and a getter for one field. The setter returns the previous value, so callers can
// restore it; the fallback is what both return for a context that is not registered.
#define FW_DC_FIELD(Getter, Setter, Type, field, fallback)                                                   \
    Type Setter(HDC dc, Type value) {                                                                        \
        return WithContext(dc, Type(fallback),                                                               \
                           [&](State&, Context& c) { return std::exchange(c.field, value); });               \
    }                                                                                                        \
    Type Getter(HDC dc) {                                                                                    \
        return WithContext(dc, Type(fallback), [&](State&, Context& c) { return c.field; });                 \
    }
FW_DC_FIELD(GetTextColor, SetTextColor, COLORREF, textColor, CLR_INVALID)
FW_DC_FIELD(GetBkColor, SetBkColor, COLORREF, backColor, CLR_INVALID)
FW_DC_FIELD(GetBkMode, SetBkMode, int, backMode, 0)
FW_DC_FIELD(GetMapMode, SetMapMode, int, mapMode, 0)
#undef FW_DC_FIELD

namespace {
// Swaps a pair field of a context (extents, origins): the previous value comes out when asked for.
template <class T> BOOL SwapPair(HDC dc, T Context::*field, const T* value, T* previous) {
    return WithContext(dc, FALSE, [&](State&, Context& c) {
        // The old value is copied out before the new one goes in. A null new value makes the call
        // a plain read.
        if (previous)
            *previous = c.*field;
        if (value)
            c.*field = *value;
        return TRUE;
    });
}
} // namespace

BOOL GetWindowExtEx(HDC dc, LPSIZE size) {
    // The type is spelled out because it cannot be deduced from a null pointer; the setters pass a
    // real value and need no help.
    return SwapPair<SIZE>(dc, &Context::windowExt, nullptr, size);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous) {
    const SIZE value{x, y};
    return SwapPair(dc, &Context::windowExt, &value, previous);
}
BOOL GetViewportExtEx(HDC dc, LPSIZE size) {
    return SwapPair<SIZE>(dc, &Context::viewportExt, nullptr, size);
}
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous) {
    const SIZE value{x, y};
    return SwapPair(dc, &Context::viewportExt, &value, previous);
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    const POINT value{x, y};
    return SwapPair(dc, &Context::windowOrg, &value, previous);
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT point) {
    return point ? SwapPair<POINT>(dc, &Context::windowOrg, nullptr, point) : FALSE;
}

BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
    return WithContext(dc, FALSE, [&](State&, Context& c) {
        // A null array gives FALSE, while a count of zero or less succeeds and changes nothing.
        for (int i = 0; points && i < count; ++i)
            points[i] = ToDevice(c, points[i]);
        return points ? TRUE : FALSE;
    });
}

BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
    return WithContext(dc, FALSE, [&](State&, Context& c) {
        // The reverse of LPtoDP: with the origin at (10, 20), device point (5, 5) goes back to
        // (15, 25).
        for (int i = 0; points && i < count; ++i)
            points[i] = POINT{points[i].x + c.windowOrg.x, points[i].y + c.windowOrg.y};
        return points ? TRUE : FALSE;
    });
}

int GetClipBox(HDC dc, LPRECT rect) {
    // The box is the whole surface in logical coordinates, so the origin is added: a 100 x 50
    // surface with origin (10, 20) gives (10, 20) to (110, 70).
    return WithContext(dc, 0, [&](State&, Context& c) {
        if (!rect)
            return 0;
        *rect = RECT{c.windowOrg.x, c.windowOrg.y, c.windowOrg.x + c.surface->width,
                     c.windowOrg.y + c.surface->height};
        return Empty(*rect) ? NULLREGION : SIMPLEREGION;
    });
}

BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
    return WithContext(dc, FALSE, [&](State&, Context& c) {
        if (metrics)
            *metrics = Metrics(c.font);
        return metrics ? TRUE : FALSE;
    });
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
    return WithContext(dc, FALSE, [&](State&, Context& c) {
        // Unlike DrawTextA, this call takes no negative length for a text that ends at its zero.
        if (!size || length < 0)
            return FALSE;
        // Each character is as wide as the average, so five characters in a 6 x 13 font measure 30
        // x 13.
        const TEXTMETRICA m = Metrics(c.font);
        *size = SIZE{static_cast<LONG>(Text(text, length).size()) * m.tmAveCharWidth, m.tmHeight};
        return TRUE;
    });
}

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Context* c = Of(s, dc);
    if (!c || !rect)
        return 0;
    const std::string line = Text(text, length);
    const TEXTMETRICA m = Metrics(c->font);
    const int width = static_cast<int>(line.size()) * m.tmAveCharWidth;
    // Measures only: left and top stay, right and bottom move to fit the text, and nothing is
    // recorded.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + m.tmHeight;
        return m.tmHeight;
    }
    // The text is one line, whatever it contains. Centering 30 pixels in a width of 100 starts 35
    // from the left; a text wider than the rectangle starts left of it.
    int left = rect->left;
    if (format & DT_CENTER)
        left = rect->left + (rect->right - rect->left - width) / 2;
    else if (format & DT_RIGHT)
        left = rect->right - width;
    int top = rect->top;
    // The vertical flags count only together with DT_SINGLELINE, as on Windows.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        top = rect->top + (rect->bottom - rect->top - m.tmHeight) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        top = rect->bottom - m.tmHeight;
    RECT drawn{left, top, left + width, top + m.tmHeight};
    if (!(format & DT_NOCLIP))
        drawn = Intersect(drawn, *rect);
    DrawnText t;
    t.text = line;
    for (size_t i = 0; i < line.size(); ++i) {
        const int cellRight = left + static_cast<int>(i + 1) * m.tmAveCharWidth;
        // Keeps the characters whose whole cell fits before the right edge: with 6-pixel cells in
        // a width of 20, the cells end at 6, 12 and 18, so three are shown. The edge is that of
        // the clipped rectangle, not yet of the surface.
        if (cellRight > drawn.right)
            break;
        t.shown += line[i];
    }
    t.rect = Clip(ToDevice(*c, drawn), *c->surface);
    t.color = c->textColor;
    // Only a text with some visible area is recorded and counted. The pixels are not touched.
    if (!Empty(t.rect) && !line.empty()) {
        c->surface->texts.push_back(std::move(t));
        ++c->surface->drawings;
    }
    return m.tmHeight;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    Context* to = Of(s, target);
    Context* from = Of(s, source);
    // Plain copying is the one raster operation taken; the others fail without drawing.
    if (!to || !from || rop != SRCCOPY)
        return FALSE;
    const POINT at = ToDevice(*to, POINT{x, y});
    const POINT src = ToDevice(*from, POINT{sourceX, sourceY});
    Surface& out = *to->surface;
    const Surface& in = *from->surface;
    const std::vector<DWORD> pixels = in.pixels; // the surfaces may be one
    // Both copies are taken before anything changes. Scrolling within one surface would otherwise
    // read pixels already overwritten, and the loop over the texts would run on a list it is
    // adding to.
    const std::vector<DrawnText> texts = in.texts;
    for (int row = 0; row < height; ++row) {
        const int sy = src.y + row, dy = at.y + row;
        // Source and target are checked pixel by pixel, so a copy that hangs over an edge moves
        // just the part that exists on both.
        if (sy < 0 || sy >= in.height || dy < 0 || dy >= out.height)
            continue;
        for (int col = 0; col < width; ++col) {
            const int sx = src.x + col, dx = at.x + col;
            if (sx < 0 || sx >= in.width || dx < 0 || dx >= out.width)
                continue;
            out.pixels[static_cast<size_t>(dy) * out.width + dx] =
                pixels[static_cast<size_t>(sy) * in.width + sx];
        }
    }
    const RECT area = Clip(RECT{at.x, at.y, at.x + width, at.y + height}, out);
    // Covered texts go before the copied ones arrive; the other way round, the new entries would
    // be removed too.
    std::erase_if(out.texts, [&](const DrawnText& t) { return Inside(t.rect, area); });
    const RECT sourceArea{src.x, src.y, src.x + width, src.y + height};
    for (const DrawnText& t : texts) {
        // A text goes along as far as it lies in the source area, shifted with the pixels: a left
        // edge at 12, copied from x 10 to x 50, ends up at 52.
        RECT r = Intersect(t.rect, sourceArea);
        if (Empty(r))
            continue;
        DrawnText copy = t;
        copy.rect = Clip(RECT{r.left - src.x + at.x, r.top - src.y + at.y, r.right - src.x + at.x,
                              r.bottom - src.y + at.y},
                         out);
        if (!Empty(copy.rect))
            out.texts.push_back(std::move(copy));
    }
    // A copy counts as a drawing even if all of it was clipped away, unlike a fill or a text.
    ++out.drawings;
    return TRUE;
}
