// Pictures from streams: GIF decoding on giflib into a bitmap of the image's size.
#include "win/ole.h"

#include <atomic>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <vector>

// Wraps a global memory block as a readable stream and turns GIF data from a stream into a picture
// object that holds a bitmap. OleLoadPicture reads the bytes into a buffer, has giflib decode
// them, paints the first frame onto a screen-sized pixel array and hands the resulting bitmap to
// the picture. Stream and picture share one reference-counting base: each starts with a single
// reference that belongs to the caller, and the last Release deletes the object together with what
// it owns.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

bool SameIid(REFIID a, REFIID b) {
    return std::memcmp(&a, &b, sizeof(IID)) == 0;
}

// The COM reference count shared by the two objects below.
template <class Interface> class ComObject : public Interface {
public:
    // Must be virtual: Release deletes through this base, and the derived destructors free the
    // memory block or the bitmap.
    virtual ~ComObject() = default;
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        // The new count is kept in a local because count_ is gone once the object has deleted
        // itself. It also ensures that just one of several concurrent releases sees zero.
        ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> count_{1};
};

class GlobalStream final : public ComObject<IStream> {
public:
    GlobalStream(HGLOBAL memory, bool deleteOnRelease) : memory_(memory), deleteOnRelease_(deleteOnRelease) {}
    ~GlobalStream() override {
        // With the flag set the stream owns the block; otherwise the caller must keep it alive as
        // long as the stream and free it afterwards.
        if (deleteOnRelease_)
            GlobalFree(memory_);
    }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (SameIid(iid, IID_IStream) || SameIid(iid, IID_IUnknown)) {
            // The returned pointer is a reference of its own and needs its own Release.
            AddRef();
            *object = static_cast<IStream*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        const SIZE_T size = GlobalSize(memory_);
        // Guards the unsigned subtraction: the size is asked for on each read, and a block that
        // has shrunk below the position counts as having nothing left.
        const SIZE_T left = position_ < size ? size - position_ : 0;
        // With 10 bytes, position 8 and a request for 4, two are copied, the position becomes 10
        // and the result is S_FALSE.
        const ULONG n = static_cast<ULONG>(count < left ? count : left);
        std::memcpy(buffer, static_cast<const unsigned char*>(memory_) + position_, n);
        position_ += n;
        if (read)
            *read = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT GetSize(ULONGLONG* size) override {
        if (!size)
            return E_POINTER;
        *size = GlobalSize(memory_);
        return S_OK;
    }

private:
    HGLOBAL memory_;
    bool deleteOnRelease_;
    SIZE_T position_ = 0;
};

class BitmapPicture final : public ComObject<IPicture> {
public:
    BitmapPicture(HBITMAP bitmap, int width, int height) : bitmap_(bitmap), width_(width), height_(height) {}
    // The picture owns the bitmap, so a handle obtained from get_Handle is valid only until the
    // last Release.
    ~BitmapPicture() override { DeleteObject(bitmap_); }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (SameIid(iid, IID_IPicture) || SameIid(iid, IID_IUnknown)) {
            AddRef();
            *object = static_cast<IPicture*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT get_Handle(OLE_HANDLE_PTR* handle) override {
        if (!handle)
            return E_POINTER;
        *handle = reinterpret_cast<OLE_HANDLE_PTR>(bitmap_);
        return S_OK;
    }
    HRESULT get_Type(SHORT* type) override {
        if (!type)
            return E_POINTER;
        *type = PICTYPE_BITMAP;
        return S_OK;
    }
    // HIMETRIC at the display's 96 pixels per inch: 2540 units an inch.
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
        // MulDiv rounds to the nearest unit: 96 pixels give 2540, and 100 pixels give 2646
        // (2645.83 rounded).
        if (!width)
            return E_POINTER;
        *width = MulDiv(width_, 2540, 96);
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
        if (!height)
            return E_POINTER;
        *height = MulDiv(height_, 2540, 96);
        return S_OK;
    }

private:
    HBITMAP bitmap_;
    int width_;
    int height_;
};

// A read cursor over bytes it does not own. The position must not pass the size, since the reader
// subtracts the two as unsigned values.
struct ByteSource {
    const unsigned char* data;
    size_t size;
    size_t position;
};

// The callback giflib pulls its input through. Near the end it returns fewer bytes than asked for,
// finally 0, which giflib treats as a read failure.
int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int count) {
    auto* source = static_cast<ByteSource*>(gif->UserData);
    size_t left = source->size - source->position;
    size_t n = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
    std::memcpy(buffer, source->data + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// The first frame drawn on the logical screen; transparent and uncovered pixels take the background.
HBITMAP DecodeFirstFrame(const std::vector<unsigned char>& bytes, int* width, int* height) {
    // Declared before the decoder so that it outlives it; giflib keeps a pointer to it.
    ByteSource source{bytes.data(), bytes.size(), 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1)
        return nullptr;
    const int w = gif->SWidth, h = gif->SHeight;
    // The limit is checked before the pixel array is allocated. At 16384 by 16384 the array
    // already takes 1 GiB at four bytes a pixel.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return nullptr;
    const SavedImage& frame = gif->SavedImages[0];
    // A frame's own colour table takes precedence over the one shared by the whole file.
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (!map)
        return nullptr;
    // Matches no raster index, as those are 0 to 255, so without a control block each pixel is
    // drawn.
    int transparent = -1;
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif.get(), 0, &control) == GIF_OK)
        transparent = control.TransparentColor;
    // Packs a colour as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0x00FF8000. An index
    // outside the table gives 0, black, instead of reading past its end.
    auto color = [map](int index) -> DWORD {
        if (index < 0 || index >= map->ColorCount)
            return 0;
        const GifColorType& c = map->Colors[index];
        return (DWORD(c.Red) << 16) | (DWORD(c.Green) << 8) | DWORD(c.Blue);
    };
    std::vector<DWORD> pixels(static_cast<size_t>(w) * h, color(gif->SBackGroundColor));
    const GifImageDesc& desc = frame.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
        for (int x = 0; x < desc.Width; ++x) {
            const int px = desc.Left + x, py = desc.Top + y;
            // A frame may reach beyond the screen. One of width 8 at left 6 on a screen 10 wide
            // keeps columns 0 to 3 and drops the rest.
            if (px < 0 || py < 0 || px >= w || py >= h)
                continue;
            // Rows here are as long as the frame is wide, while the target array below uses the
            // screen's width.
            const int index = frame.RasterBits[static_cast<size_t>(y) * desc.Width + x];
            if (index != transparent)
                pixels[static_cast<size_t>(py) * w + px] = color(index);
        }
    }
    *width = w;
    *height = h;
    return fw_CreateBitmap(w, h, pixels.data());
}

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream) {
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    // On failure the block stays with the caller, even if deletion was requested.
    if (!memory)
        return E_INVALIDARG;
    *stream = new GlobalStream(memory, deleteOnRelease != FALSE);
    return S_OK;
}

HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL, REFIID iid, LPVOID* picture) {
    if (!picture)
        return E_POINTER;
    *picture = nullptr;
    if (!stream || size <= 0)
        return E_INVALIDARG;
    // Checked before reading, so a request for an unsupported interface leaves the stream where it
    // was.
    if (!SameIid(iid, IID_IPicture) && !SameIid(iid, IID_IUnknown))
        return E_NOINTERFACE;
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(size), &read);
    // The size is only an upper bound. After a short read the unread, zero-filled tail is cut off
    // so the decoder does not take it for image data.
    bytes.resize(read);
    int width = 0, height = 0;
    HBITMAP bitmap = DecodeFirstFrame(bytes, &width, &height);
    if (!bitmap)
        return E_FAIL;
    *picture = static_cast<IPicture*>(new BitmapPicture(bitmap, width, height));
    return S_OK;
}
