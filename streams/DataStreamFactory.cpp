// The stream library's factory and its one export.
#include "common/IDataStream.h"
#include "streams/StreamSettings.h"
#include "streams/StreamSettingsDialog.h"
#include "streams/TcpClientStream.h"

#include <cstdlib>
#include <cstring>

namespace {

class DataStreamFactory : public IDataStreamFactory {
public:
    CRefPtr<IDataStream> CreateStreamOfKind(int kind) override {
        // Kind 2 is a TCP client configured afterwards through "Host" and "Port"; every other kind
        // gives the default stream, an unconfigured TCP client.
        (void)kind;
        return CRefPtr<IDataStream>(new streams::TcpClientStream("", 0));
    }
    int EditStreamSettings(CRefPtr<IDataStream> stream, CRefPtr<IDataStream>* result, HWND parent) override {
        return streams::EditStreamSettingsModal(stream, result, parent);
    }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    CRefPtr<IDataStream> CreateStream(const char* settings) override {
        return streams::MakeStreamFromSettings(settings ? settings : "");
    }
    char* GetStreamSettings(CRefPtr<IDataStream> stream) override {
        auto* known = dynamic_cast<streams::StreamBase*>(stream.Get());
        return strdup(known ? known->Settings().c_str() : "");
    }
    void FreeStreamString(char* text) override { std::free(text); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) IDataStreamFactory* GetDataStreamFactory() {
    static DataStreamFactory factory;
    return &factory;
}
