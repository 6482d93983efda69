#pragma once

#include "lua_host/CLuaScript.h"
#include "plugin/devices/TcpClient/ITcpClientScriptTarget.h"

#include <string>

// The script object of a TcpClient: its table is the scripts' "this" and offers SendString, which
// writes a text to the device's data connection.
class CTcpClientScript : public CLuaScript {
public:
    CTcpClientScript(CLuaVirtualMachine& machine, ITcpClientScriptTarget& device);

    int CallMethod(CLuaVirtualMachine& machine, int methodIndex) override;
    void HandleResults(CLuaVirtualMachine&, int) override {}

    int m_sendStringIndex;

private:
    ITcpClientScriptTarget* m_device;
};

// A script name is a file title: nothing that could lead out of the scripts folder.
bool IsPlainScriptName(const std::string& name);
// "Scripts\<name>.lua", relative to the current directory.
std::string ScriptPathFor(const std::string& name);
