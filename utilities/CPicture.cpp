/*
 * Decodes image bytes through OLE into a bitmap this object owns. LoadFromResource only locates
 * the bytes and passes them to LoadFromBuffer, which copies them into a memory stream for
 * OleLoadPicture. Each load clears the old picture first, so a failed one leaves the object empty.
 */
#include "utilities/CPicture.h"

#include <cstring>
#include <win/ole.h>

void CPicture::Clear() {
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_width = 0;
    m_height = 0;
}

bool CPicture::LoadFromResource(HMODULE module, unsigned resourceId) {
    Clear();
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(resourceId & 0xFFFF), "GIF");
    if (!resource)
        return false;
    HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded)
        return false;
    const void* bytes = LockResource(loaded);
    if (!bytes)
        return false;
    return LoadFromBuffer(static_cast<const BYTE*>(bytes),
                          static_cast<int>(SizeofResource(module, resource)));
}

bool CPicture::LoadFromBuffer(const BYTE* data, int size) {
    Clear();
    if (!data || size <= 0)
        return false;
    // Fixed memory makes the handle usable as a pointer, which the copy below relies on.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
    if (!block)
        return false;
    std::memcpy(block, data, static_cast<size_t>(size));

    IStream* stream = nullptr;
    // FALSE leaves the block with this method, so each path after this point frees it itself.
    if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream)) || !stream) {
        GlobalFree(block);
        return false;
    }
    IPicture* picture = nullptr;
    if (FAILED(OleLoadPicture(stream, size, FALSE, IID_IPicture, reinterpret_cast<LPVOID*>(&picture))) ||
        !picture) {
        stream->Release();
        GlobalFree(block);
        return false;
    }

    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture->get_Height(&height);
    picture->get_Width(&width);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const int perInchY = GetDeviceCaps(display, LOGPIXELSY);
    const int perInchX = GetDeviceCaps(display, LOGPIXELSX);
    DeleteDC(display);
    // OLE sizes are in hundredths of a millimetre, 2540 to the inch: at 96 pixels per inch a
    // height of 1270 gives 48 pixels.
    const int pixelsHigh = MulDiv(height, perInchY, 2540);
    const int pixelsWide = MulDiv(width, perInchX, 2540);

    stream->Release();
    GlobalFree(block);

    OLE_HANDLE_PTR handle = 0;
    picture->get_Handle(&handle);
    HBITMAP copy = static_cast<HBITMAP>(
        CopyImage(reinterpret_cast<HANDLE>(handle), IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG));
    picture->Release();
    if (!copy)
        return false;
    // The fields are set only after everything has succeeded, so size and bitmap belong together.
    m_bitmap = copy;
    m_height = pixelsHigh;
    m_width = pixelsWide;
    return true;
}
