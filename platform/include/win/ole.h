// The OLE subset behind picture loading: a stream over global memory and a picture decoder (GIF).
#pragma once

#include "win/gdi.h"
#include "win/kernel.h"

typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;
typedef UINT OLE_HANDLE;
typedef UINT_PTR OLE_HANDLE_PTR;

#define PICTYPE_BITMAP 1

class FW_API IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// A read-only byte stream (only what the picture loader reads).
class FW_API IStream : public IUnknown {
public:
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT GetSize(ULONGLONG* size) = 0;

protected:
    ~IStream() = default;
};
typedef IStream* LPSTREAM;

class FW_API IPicture : public IUnknown {
public:
    // The bitmap handle; it belongs to the picture and dies with it.
    virtual HRESULT get_Handle(OLE_HANDLE_PTR* handle) = 0;
    virtual HRESULT get_Type(SHORT* type) = 0;
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;

protected:
    ~IPicture() = default;
};
typedef IPicture* LPPICTURE;

FW_API extern const IID IID_IPicture;
FW_API extern const IID IID_IStream;
FW_API extern const IID IID_IUnknown;

extern "C++" {
FW_API HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream);
// Decodes a GIF (its first frame, at the image's size) from the stream's first `size` bytes.
FW_API HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL runMode, REFIID iid, LPVOID* picture);
}
