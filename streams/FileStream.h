/*
 * Declares a write-only stream over one file, open for as long as m_file holds a descriptor.
 */
#pragma once

#include "streams/StreamBase.h"

#include <memory>

namespace streams {

// "file:PATH": appends what is written; reads nothing.
class FileStream : public StreamBase {
public:
    // The base is built first, so path is copied into the name before it is moved.
    explicit FileStream(std::string path) : StreamBase("File " + path), m_path(std::move(path)) {}
    std::string Settings() const override { return "file:" + m_path; }

protected:
    bool OpenChannel() override;
    void CloseChannel() override { m_file.reset(); }
    bool ChannelOpen() const override { return m_file != nullptr; }
    // There is never anything to read; true says the stream has not ended.
    bool Fetch(std::vector<unsigned char>&, size_t) override { return true; }
    bool Send(const unsigned char* data, size_t count) override;

private:
    struct Descriptor;
    std::string m_path;
    std::shared_ptr<Descriptor> m_file;
};

} // namespace streams
