// GDI objects behind generation-checked handles: bitmaps and device contexts.
#include "kernel/handle_table.h"
#include "win/kernel.h"
#include "win/gdi.h"

#include <cstring>
#include <strings.h>
#include <memory>
#include <vector>

namespace {

// Keeps bitmaps, fonts, display contexts and stock objects in one handle table and hands callers
// only the handles. Functions look a handle up and cast the object to the type they need, so a
// handle of the wrong kind fails just like an unknown one; the virtual destructor here makes that
// cast possible. Creating an object inserts it and deleting removes it, except that stock objects
// are made on first request and survive DeleteObject.
struct GdiObject {
    virtual ~GdiObject() = default;
};

// Holds width times height pixels, one DWORD each, with no row padding. CopyImage relies on the
// copy constructor duplicating the pixels.
struct Bitmap : GdiObject {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
};

// Has no state; the separate type lets DeleteDC and DeleteObject tell contexts from other objects.
struct DisplayContext : GdiObject {};

struct Font : GdiObject {
    LOGFONTA description{};
};

// A stock brush or pen: a handle that names a shared object, nothing more yet.
struct StockObject : GdiObject {
    int index = 0;
};

fw::HandleTable<GdiObject>& Objects() {
    return fw::Immortal<fw::HandleTable<GdiObject>>(fw::kGdiTag);
}

// The returned pointer shares ownership, so the object stays usable even if its handle is removed
// meanwhile.
template <class T> std::shared_ptr<T> Find(const void* handle) {
    return std::dynamic_pointer_cast<T>(Objects().Find(reinterpret_cast<uint64_t>(handle)));
}

HBITMAP Insert(std::shared_ptr<Bitmap> bitmap) {
    return reinterpret_cast<HBITMAP>(Objects().Insert(std::move(bitmap)));
}

} // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    // Only the display is supported, in any letter case; the other arguments are ignored.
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
        // At 96 dots per inch a 9 point font is 9 * 96 / 72 = 12 pixels high.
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
    // Zero is allowed and gives a bitmap without pixels.
    if (width < 0 || height < 0)
        return nullptr;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    // Widening before the multiplication matters: 50000 by 50000 would overflow an int. Pixels
    // stay zero when the caller passes none.
    bitmap->pixels.assign(static_cast<size_t>(width) * height, 0);
    if (pixels)
        std::memcpy(bitmap->pixels.data(), pixels, bitmap->pixels.size() * sizeof(DWORD));
    return Insert(std::move(bitmap));
}

BOOL fw_GetBitmapPixels(HBITMAP handle, DWORD* pixels, size_t count) {
    auto bitmap = Find<Bitmap>(handle);
    // The count is in pixels, not bytes: a 4 by 3 bitmap needs at least 12. A smaller buffer gets
    // nothing rather than a part.
    if (!bitmap || !pixels || count < bitmap->pixels.size())
        return FALSE;
    std::memcpy(pixels, bitmap->pixels.data(), bitmap->pixels.size() * sizeof(DWORD));
    return TRUE;
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
    auto source = Find<Bitmap>(image);
    // A cx or cy of 0 means the source's own size.
    if (type != IMAGE_BITMAP || !source || (cx && cx != source->width) || (cy && cy != source->height)) {
        // Only same-size copies of bitmaps are needed.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto copy = std::make_shared<Bitmap>(*source);
    HANDLE result = Insert(std::move(copy));
    // The original goes only after the copy has its own handle. If it is a stock object or the
    // call failed earlier, it remains.
    if (flags & LR_COPYDELETEORG)
        DeleteObject(image);
    return result;
}

HFONT CreateFontIndirectA(const LOGFONTA* description) {
    if (!description) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    font->description = *description;
    // The caller may have filled the whole array, so the name is terminated here, cutting it to
    // LF_FACESIZE - 1 characters.
    font->description.lfFaceName[LF_FACESIZE - 1] = '\0';
    return reinterpret_cast<HFONT>(Objects().Insert(std::move(font)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA d{};
    d.lfHeight = height;
    d.lfWidth = width;
    d.lfEscapement = escapement;
    d.lfOrientation = orientation;
    d.lfWeight = weight;
    d.lfItalic = static_cast<BYTE>(italic);
    d.lfUnderline = static_cast<BYTE>(underline);
    d.lfStrikeOut = static_cast<BYTE>(strikeOut);
    d.lfCharSet = static_cast<BYTE>(charSet);
    d.lfOutPrecision = static_cast<BYTE>(outPrecision);
    d.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    d.lfQuality = static_cast<BYTE>(quality);
    d.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // The structure starts zeroed, so copying one character less than its size leaves a
    // terminator; a null name stays empty.
    if (faceName)
        std::strncpy(d.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&d);
}

HGDIOBJ GetStockObject(int index) {
    // Caching gives each index one lasting handle, which DeleteObject needs in order to recognise
    // stock objects.
    static HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
    // The accepted indexes have gaps: those between NULL_PEN and ANSI_FIXED_FONT, and between
    // SYSTEM_FONT and DEFAULT_GUI_FONT, return null.
    if (index < 0 || index > DEFAULT_GUI_FONT || (index > NULL_PEN && index < ANSI_FIXED_FONT) ||
        (index > SYSTEM_FONT && index < DEFAULT_GUI_FONT))
        return nullptr;
    if (!stock[index]) {
        std::shared_ptr<GdiObject> object;
        if (index >= ANSI_FIXED_FONT) {
            auto font = std::make_shared<Font>();
            // The negative sign asks for character height instead of cell height; 8 * 96 / 72 is
            // 10.67, rounded to 11.
            font->description.lfHeight = -11; // 8 points at 96 dots per inch
            font->description.lfWeight = FW_NORMAL;
            std::strcpy(font->description.lfFaceName,
                        index == ANSI_FIXED_FONT ? "Courier New" : "MS Shell Dlg");
            object = font;
        } else {
            auto other = std::make_shared<StockObject>();
            other->index = index;
            object = other;
        }
        stock[index] = reinterpret_cast<HGDIOBJ>(Objects().Insert(std::move(object)));
    }
    return stock[index];
}

BOOL DeleteObject(HGDIOBJ object) {
    auto found = Objects().Find(reinterpret_cast<uint64_t>(object));
    // Contexts are refused here and must be released with DeleteDC.
    if (!found || std::dynamic_pointer_cast<DisplayContext>(found))
        return FALSE;
    // Stock handles report success but stay in the table, since the cache would otherwise keep
    // handing out a dead handle. The comparison also creates stock objects not requested yet.
    for (int i = 0; i <= DEFAULT_GUI_FONT; ++i)
        if (object == GetStockObject(i))
            return TRUE;
    Objects().Remove(reinterpret_cast<uint64_t>(object));
    return TRUE;
}

int GetObjectA(HANDLE object, int size, LPVOID buffer) {
    if (auto font = Find<Font>(object)) {
        // A null buffer asks for the size needed; a buffer that is too small gets 0 and no partial
        // data.
        if (!buffer)
            return sizeof(LOGFONTA);
        if (size < static_cast<int>(sizeof(LOGFONTA)))
            return 0;
        std::memcpy(buffer, &font->description, sizeof(LOGFONTA));
        return sizeof(LOGFONTA);
    }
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
    // Four bytes per pixel and no padding: a width of 10 gives 40 bytes per row. The bits pointer
    // stays null from the zeroed structure.
    info.bmWidthBytes = bitmap->width * 4;
    info.bmPlanes = 1;
    info.bmBitsPixel = 32;
    std::memcpy(buffer, &info, sizeof(info));
    return sizeof(BITMAP);
}
