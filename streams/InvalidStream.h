#pragma once

#include "streams/OpenFailure.h"
#include "streams/StreamBase.h"

namespace streams {

// What CreateStream gives for a text it cannot read: a stream whose Open fails and whose name says why.
class InvalidStream : public StreamBase {
public:
    InvalidStream(std::string settings, const std::string& why)
        : StreamBase("Invalid stream settings \"" + settings + "\": " + why), m_settings(std::move(settings)),
          m_why(why) {}
    std::string Settings() const override { return m_settings; }

protected:
    bool OpenChannel() override { return FailOpen(m_why); }
    void CloseChannel() override {}
    bool ChannelOpen() const override { return false; }
    bool Fetch(std::vector<unsigned char>&, size_t) override { return true; }
    bool Send(const unsigned char*, size_t) override { return false; }

private:
    std::string m_settings;
    std::string m_why;
};

} // namespace streams
