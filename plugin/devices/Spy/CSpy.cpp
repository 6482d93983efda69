#include "plugin/devices/Spy/CSpy.h"

#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "plugin/SettingsWhileRunning.h"
#include "plugin/WorkerGuard.h"

#include <vector>

CSpy::CSpy() {
    if (IDataStreamFactory* factory = GetDataStreamFactory())
        m_stream = factory->CreateStreamOfKind(STREAM_KIND_DEFAULT);
}

CSpy::~CSpy() {
    if (m_pollThread.IsStarted())
        Stop();
    else
        SetCatcher(nullptr);
}

void CSpy::SetCatcher(LumicUtilities::IDataStreamMessageCatcher* catcher) {
    if (m_stream)
        m_stream->SetMessageCatcher(catcher);
}

bool CSpy::SetSettings(const char* settings) {
    if (RefuseSettingsWhileRunning(m_pollThread.IsStarted(), m_displayName))
        return false;
    const std::string text = settings ? settings : "";
    const std::vector<std::string> fields = SplitSettings(text);
    if (fields.size() < 2)
        return false;
    m_streamSettings = fields[0];
    m_deviceIndex = ParseSettingsInt(fields[1]);

    SetCatcher(nullptr);
    IDataStreamFactory* factory = GetDataStreamFactory();
    m_stream = factory ? factory->CreateStream(m_streamSettings.c_str()) : CRefPtr<IDataStream>();
    m_displayName = FormatText("Spy: [Device %d] => %s", m_deviceIndex, m_stream ? m_stream->GetName() : "");
    m_settings = text;
    return true;
}

bool CSpy::Start() {
    if (m_pollThread.IsStarted())
        return false;
    SetCatcher(this);
    IPluginHost* host = GetPluginHost();
    CRefPtr<IPelkDevice> target = host ? host->GetDevice(m_deviceIndex) : CRefPtr<IPelkDevice>();
    if (!target || !target->IsSpyingSupported()) {
        PluginLog(LOG_ERROR, FormatText("[%s] Attaching failed", m_displayName.c_str()));
        return false;
    }
    if (!m_stream || !m_stream->Open()) {
        PluginLog(LOG_ERROR, FormatText("[%s] Initialization (1)...FAILED", m_displayName.c_str()));
        return false;
    }
    if (!m_collector.Start(m_stream.Get(), m_displayName)) {
        m_stream->Close();
        PluginLog(LOG_ERROR, FormatText("[%s] Initialization (thread)...FAILED", m_displayName.c_str()));
        return false;
    }
    target->AddSpy(this);
    if (!m_pollThread.Start(PollThread, this, THREAD_PRIORITY_BELOW_NORMAL)) {
        target->RemoveSpy(this);
        m_stream->Close();
        m_collector.Stop();
        PluginLog(LOG_ERROR, FormatText("[%s] Initialization (thread)...FAILED", m_displayName.c_str()));
        return false;
    }
    m_target = target;
    PluginLog(LOG_SUCCESS, FormatText("[%s] Initialization...OK", m_displayName.c_str()));
    return true;
}

unsigned __stdcall CSpy::PollThread(void* device) {
    CSpy* spy = static_cast<CSpy*>(device);
    spy->m_pollThread.Run({spy->m_stream.Get()}, spy->m_displayName);
    return 0;
}

bool CSpy::Stop() {
    // A write of the collector's thread waiting on a peer that takes nothing ends at once: the poll
    // thread is told to open nothing more, and the stream is closed first.
    if (m_pollThread.IsStarted()) {
        m_pollThread.RequestStop();
        if (m_stream)
            m_stream->Close();
    }
    CRefPtr<IPelkDevice> target = m_target;
    if (!target) {
        IPluginHost* host = GetPluginHost();
        if (host)
            target = host->GetDevice(m_deviceIndex);
    }
    // A device calls its spies under its spy lock: none is called once this returns.
    if (target)
        target->RemoveSpy(this);
    m_collector.Stop();
    SetCatcher(nullptr);
    if (m_pollThread.IsStarted()) {
        m_pollThread.Stop(100);
        if (m_stream)
            m_stream->Close();
    }
    m_target.Reset();
    return true;
}

void CSpy::OnMessage(int message, IDataStream* source, int, int) {
    if (!source)
        return;
    // What throws is logged and the message is dropped.
    RunGuarded(m_displayName, [&] {
        if (message == STREAM_MESSAGE_DATA_AVAILABLE) {
            // What arrives on the destination stream is read and thrown away.
            const int available = source->GetAvailable();
            if (available < 0)
                return;
            std::vector<char> discarded(static_cast<size_t>(available), 0);
            source->Read(discarded.data(), available);
        } else if (message == STREAM_MESSAGE_4) {
            source->HandleMessage4();
        }
    });
}

void CSpy::OnSpyData(IPelkDevice*, const unsigned char* data, int length, int, int, const char*) {
    // Runs on the watched device's thread: nothing thrown here may reach it, and it never waits for
    // the collector. What the backlog cannot take is missed.
    if (m_stream && data && length > 0)
        RunGuarded(m_displayName, [&] { m_collector.Take(data, static_cast<size_t>(length)); });
}
