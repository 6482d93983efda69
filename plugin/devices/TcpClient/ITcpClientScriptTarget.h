#pragma once

// What a TcpClient's script object needs of its device: the address scripts know it by, and a way
// to send a text on its data connection.
class ITcpClientScriptTarget {
public:
    // The address handed to scripts as the device.
    virtual void* ScriptHandle() = 0;
    // A script's text for the data connection.
    virtual void WriteToData(const char* data, int length) = 0;

protected:
    ~ITcpClientScriptTarget() = default;
};
