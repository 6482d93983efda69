// GDI objects behind generation-checked handles: bitmaps and device contexts.
#include "kernel/handle_table.h"
#include "win/kernel.h"
#include "win/gdi.h"

#include <cstring>
#include <strings.h>
#include <memory>
#include <vector>

namespace {

struct GdiObject {
    virtual ~GdiObject() = default;
};

struct Bitmap : GdiObject {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
};

struct DisplayContext : GdiObject {};

fw::HandleTable<GdiObject>& Objects() {
    return fw::Immortal<fw::HandleTable<GdiObject>>(fw::kGdiTag);
}

template <class T> std::shared_ptr<T> Find(const void* handle) {
    return std::dynamic_pointer_cast<T>(Objects().Find(reinterpret_cast<uint64_t>(handle)));
}

HBITMAP Insert(std::shared_ptr<Bitmap> bitmap) {
    return reinterpret_cast<HBITMAP>(Objects().Insert(std::move(bitmap)));
}

} // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    if (!driver || strcasecmp(driver, "DISPLAY") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<HDC>(Objects().Insert(std::make_shared<DisplayContext>()));
}

BOOL DeleteDC(HDC dc) {
    if (!Find<DisplayContext>(dc))
        return FALSE;
    Objects().Remove(reinterpret_cast<uint64_t>(dc));
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!Find<DisplayContext>(dc))
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case HORZRES:
        return 1920;
    case VERTRES:
        return 1080;
    case BITSPIXEL:
        return 32;
    default:
        return 0;
    }
}

HBITMAP fw_CreateBitmap(int width, int height, const DWORD* pixels) {
    if (width < 0 || height < 0)
        return nullptr;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.assign(static_cast<size_t>(width) * height, 0);
    if (pixels)
        std::memcpy(bitmap->pixels.data(), pixels, bitmap->pixels.size() * sizeof(DWORD));
    return Insert(std::move(bitmap));
}

BOOL fw_GetBitmapPixels(HBITMAP handle, DWORD* pixels, size_t count) {
    auto bitmap = Find<Bitmap>(handle);
    if (!bitmap || !pixels || count < bitmap->pixels.size())
        return FALSE;
    std::memcpy(pixels, bitmap->pixels.data(), bitmap->pixels.size() * sizeof(DWORD));
    return TRUE;
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
    auto source = Find<Bitmap>(image);
    if (type != IMAGE_BITMAP || !source || (cx && cx != source->width) || (cy && cy != source->height)) {
        // Only same-size copies of bitmaps are needed.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto copy = std::make_shared<Bitmap>(*source);
    HANDLE result = Insert(std::move(copy));
    if (flags & LR_COPYDELETEORG)
        DeleteObject(image);
    return result;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto found = Objects().Find(reinterpret_cast<uint64_t>(object));
    if (!found || std::dynamic_pointer_cast<DisplayContext>(found))
        return FALSE;
    Objects().Remove(reinterpret_cast<uint64_t>(object));
    return TRUE;
}

int GetObjectA(HANDLE object, int size, LPVOID buffer) {
    auto bitmap = Find<Bitmap>(object);
    if (!bitmap)
        return 0;
    if (!buffer)
        return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    BITMAP info{};
    info.bmWidth = bitmap->width;
    info.bmHeight = bitmap->height;
    info.bmWidthBytes = bitmap->width * 4;
    info.bmPlanes = 1;
    info.bmBitsPixel = 32;
    std::memcpy(buffer, &info, sizeof(info));
    return sizeof(BITMAP);
}
