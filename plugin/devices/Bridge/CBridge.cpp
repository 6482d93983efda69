#include "plugin/devices/Bridge/CBridge.h"

#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/SettingsWhileRunning.h"
#include "plugin/WorkerGuard.h"
#include "plugin/devices/Bridge/CPageInformationBridge.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kMaxChunk = 1024 * 1024;

const char* NameOf(const CRefPtr<IDataStream>& stream) {
    return stream ? stream->GetName() : "";
}

bool IsOpen(const CRefPtr<IDataStream>& stream) {
    return stream && stream->IsOpen();
}

} // namespace

CBridge::CBridge() {
    IDataStreamFactory* factory = GetDataStreamFactory();
    if (factory) {
        // Gives the device streams before any settings arrive; without a factory both stay null,
        // which the other methods check for.
        m_stream1 = factory->CreateStreamOfKind(STREAM_KIND_DEFAULT);
        m_stream2 = factory->CreateStreamOfKind(STREAM_KIND_DEFAULT);
    }
}

CBridge::~CBridge() {
    // Never started, this only detaches the catchers, so no stream is left pointing at a dead device.
    Stop();
}

bool CBridge::ShowInformationPages(bool show) {
    if (!show) {
        CPageInformationBridge::Page(1).Hide();
        CPageInformationBridge::Page(2).Hide();
        return true;
    }
    // Makes MFC use this module's resources for the icon and the page's dialog; otherwise they
    // would be looked up in the host's.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    HICON icon =
        ::LoadIconW(AfxGetResourceHandle(),
                    reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(CPageInformationBridge::IDI_PAGE)));
    CPageInformationBridge::Page(1).Show(m_stream1, "Device 1", icon);
    CPageInformationBridge::Page(2).Show(m_stream2, "Device 2", icon);
    return true;
}

int CBridge::GetActiveLinkCount() {
    return (IsOpen(m_stream1) ? 1 : 0) + (IsOpen(m_stream2) ? 1 : 0);
}

int CBridge::GetStatus() {
    // One open stream is not enough: it gives 3 here, while GetActiveLinkCount answers 1.
    return IsOpen(m_stream1) && IsOpen(m_stream2) ? 0 : 3;
}

bool CBridge::SetSettings(const char* settings) {
    if (RefuseSettingsWhileRunning(m_pollThread.IsStarted(), m_displayName))
        return false;
    const std::string text = settings ? settings : "";
    const std::vector<std::string> fields = SplitSettings(text);
    // A trailing ";" already makes a third, empty field, so such a text is refused.
    if (fields.size() != 2)
        return false;
    if (!m_endpoint1.FromString(fields[0].c_str()))
        return false;
    if (!m_endpoint2.FromString(fields[1].c_str()))
        return false;

    // An information page may still hold an old stream after it is replaced here, and that stream
    // must not go on reporting to this device.
    SetCatchers(nullptr);
    IDataStreamFactory* factory = GetDataStreamFactory();
    m_stream1 = factory ? factory->CreateStream(m_endpoint1.StreamSettings.c_str()) : CRefPtr<IDataStream>();
    m_stream2 = factory ? factory->CreateStream(m_endpoint2.StreamSettings.c_str()) : CRefPtr<IDataStream>();
    m_displayName = FormatText("Bridge: %s <=> %s", NameOf(m_stream1), NameOf(m_stream2));
    m_settings = text;
    return true;
}

void CBridge::SetCatchers(LumicUtilities::IDataStreamMessageCatcher* catcher) {
    if (m_stream1)
        m_stream1->SetMessageCatcher(catcher);
    if (m_stream2)
        m_stream2->SetMessageCatcher(catcher);
}

bool CBridge::Start() {
    if (m_pollThread.IsStarted())
        return false;
    // Set before opening, so that a message raised during Open finds its catcher. A failed start
    // leaves the catchers in place until Stop or the destructor detaches them.
    SetCatchers(this);
    if (!m_stream1 || !m_stream1->Open()) {
        PluginLog(LOG_ERROR, FormatText("[%s] Initialization (1)...FAILED", m_displayName.c_str()));
        return false;
    }
    if (!m_stream2 || !m_stream2->Open()) {
        m_stream1->Close();
        PluginLog(LOG_ERROR, FormatText("[%s] Initialization (2)...FAILED", m_displayName.c_str()));
        return false;
    }
    // The thread comes last because its loop opens closed streams by itself; if it cannot be made,
    // both streams are closed again.
    if (!m_pollThread.Start(PollThread, this)) {
        m_stream1->Close();
        m_stream2->Close();
        PluginLog(LOG_ERROR, FormatText("[%s] Initialization (thread)...FAILED", m_displayName.c_str()));
        return false;
    }
    PluginLog(LOG_SUCCESS, FormatText("[%s] Initialization...OK", m_displayName.c_str()));
    return true;
}

unsigned __stdcall CBridge::PollThread(void* device) {
    CBridge* bridge = static_cast<CBridge*>(device);
    // The loop gets plain pointers and a reference to the name. They stay valid because
    // SetSettings refuses to replace either until Stop has joined the thread.
    bridge->m_pollThread.Run({bridge->m_stream1.Get(), bridge->m_stream2.Get()}, bridge->m_displayName);
    return 0;
}

bool CBridge::Stop() {
    // A write waiting on a peer that takes nothing ends at once, instead of after the send time-out:
    // the thread is told to open nothing more, and the streams are closed first.
    if (m_pollThread.IsStarted()) {
        m_pollThread.RequestStop();
        CloseStreams();
    }
    // No new message arrives, and none is still being handled, while the streams close.
    SetCatchers(nullptr);
    if (m_pollThread.IsStarted()) {
        m_pollThread.Stop(10);
        // A pass that tested the stop flag just before RequestStop may have opened a stream after
        // the first close, so closing is repeated once the thread has ended.
        CloseStreams();
    }
    return true;
}

void CBridge::CloseStreams() {
    if (m_stream1)
        m_stream1->Close();
    if (m_stream2)
        m_stream2->Close();
}

void CBridge::OnMessage(int message, IDataStream* source, int, int) {
    if (!source)
        return;
    // What throws (a pattern that does not compile, a failed allocation) is logged; the chunk being
    // handled is lost and the next message is handled as usual.
    RunGuarded(m_displayName, [&] {
        // Other message numbers are ignored. A source that is not m_stream1 counts as stream 2.
        if (message == STREAM_MESSAGE_4)
            source->HandleMessage4();
        else if (message == STREAM_MESSAGE_DATA_AVAILABLE)
            ForwardChunk(source, source == m_stream1.Get());
    });
}

void CBridge::ForwardChunk(IDataStream* source, bool fromStream1) {
    // Forwarded in bounded pieces: what waits beyond one comes with the next message.
    const int available = std::min(source->GetAvailable(), kMaxChunk);
    if (available < 0)
        return;
    // One buffer per delivering thread, kept between chunks: a fresh one of up to 1 MiB would be
    // mapped, faulted in and unmapped for every chunk.
    thread_local std::vector<char> chunk;
    chunk.resize(static_cast<size_t>(available));
    // A read may come back short (the peer reset after the count was given): only what it took goes on.
    const int read = source->Read(chunk.data(), available);
    chunk.resize(static_cast<size_t>(std::clamp(read, 0, available)));
    if (!chunk.empty())
        m_spying.NotifySpies(this, reinterpret_cast<const unsigned char*>(chunk.data()),
                             static_cast<int>(chunk.size()), fromStream1 ? 1 : 0,
                             FormatText("Unprocessed data from device %d", fromStream1 ? 0 : 1).c_str());

    const BridgeEndpointConfig& from = fromStream1 ? m_endpoint1 : m_endpoint2;
    const BridgeEndpointConfig& to = fromStream1 ? m_endpoint2 : m_endpoint1;
    if (to.ReadOnly)
        return;
    for (const std::shared_ptr<ITransformer>& held : from.Transformers) {
        const std::shared_ptr<ITransformer> transformer = held;
        if (!transformer || !transformer->PutData(chunk))
            continue;
        if (!transformer->GetData(chunk)) {
            chunk.clear();
            break;
        }
    }
    const CRefPtr<IDataStream>& destination = fromStream1 ? m_stream2 : m_stream1;
    if (!chunk.empty() && destination)
        destination->Write(chunk.data(), static_cast<int>(chunk.size()));
}
