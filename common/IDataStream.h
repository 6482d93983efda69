/*
 * Declares the abstract classes through which a caller gets byte streams from a factory, sets
 * properties on them, opens them and moves data, while events come back through a catcher's
 * callback. The factory hands streams out in CRefPtr holders, which release their reference when
 * they go. Virtual calls are resolved by position, so the order of the declarations is part of the
 * binary contract with the library.
 */
#pragma once

#include "common/CRefPtr.h"

#include <cstdint>
#include <windows.h>

class IDataStream;

namespace LumicUtilities {

// The message callback a stream calls: 3 means data is available; on 4 the catcher calls HandleMessage4.
class IDataStreamMessageCatcher {
public:
    virtual void OnMessage(int message, IDataStream* source, int param1, int param2) = 0;

protected:
    // Protected and not virtual, so a catcher can't be deleted through this interface; its
    // lifetime stays with the implementing side.
    ~IDataStreamMessageCatcher() = default;
};

} // namespace LumicUtilities

enum { STREAM_MESSAGE_DATA_AVAILABLE = 3, STREAM_MESSAGE_4 = 4 };

// A reference-counted byte channel of the stream library. Unused positions keep their places.
class IDataStream {
public:
    // Being virtual, the destructor takes part in the vtable layout too; removing it would shift
    // the functions declared after it.
    virtual ~IDataStream() {}
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual const char* GetName() = 0;
    virtual int Reserved5() = 0;
    virtual int Reserved6() = 0;
    virtual int Reserved7() = 0;
    virtual int Reserved8() = 0;
    virtual int Reserved9() = 0;
    virtual int Reserved10() = 0;
    virtual void SetIntProperty(const char* name, int value) = 0;
    virtual void SetStringProperty(const char* name, const char* value) = 0;
    virtual void SetMessageCatcher(LumicUtilities::IDataStreamMessageCatcher* catcher) = 0;
    virtual uint64_t GetBytesSent() = 0;
    virtual uint64_t GetBytesReceived() = 0;
    virtual int Reserved16() = 0;
    virtual int Reserved17() = 0;
    virtual int GetAvailable() = 0;
    virtual int Read(void* buffer, int count) = 0;
    virtual int Reserved20() = 0;
    virtual int Reserved21() = 0;
    virtual void HandleMessage4() = 0;
    virtual bool IsOpen() = 0;
    virtual int Reserved24() = 0;
    virtual int Reserved25() = 0;
    virtual void Poll() = 0;
    virtual bool Open() = 0;
    virtual int Write(const void* data, int count) = 0;
    virtual void Close() = 0;
};

// The stream library's factory.
class IDataStreamFactory {
public:
    virtual CRefPtr<IDataStream> CreateStreamOfKind(int kind) = 0;
    // The stream holder is passed by value, so it keeps a reference for the length of the call;
    // the result comes back through the second holder.
    virtual int EditStreamSettings(CRefPtr<IDataStream> stream, CRefPtr<IDataStream>* result,
                                   HWND parent) = 0;
    virtual int Reserved3() = 0;
    virtual int Reserved4() = 0;
    virtual CRefPtr<IDataStream> CreateStream(const char* settings) = 0;
    virtual char* GetStreamSettings(CRefPtr<IDataStream> stream) = 0;
    virtual void FreeStreamString(char* text) = 0;

protected:
    ~IDataStreamFactory() = default;
};

// Kinds for CreateStreamOfKind.
enum { STREAM_KIND_DEFAULT = 0, STREAM_KIND_TCP_CLIENT = 2 };

// The stream library's one export used here.
extern "C" IDataStreamFactory* GetDataStreamFactory();
