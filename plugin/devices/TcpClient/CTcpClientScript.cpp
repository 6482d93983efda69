#include "plugin/devices/TcpClient/CTcpClientScript.h"

#include "lua_host/CLuaVirtualMachine.h"

#include <climits>

CTcpClientScript::CTcpClientScript(CLuaVirtualMachine& machine, ITcpClientScriptTarget& device)
    : CLuaScript(machine), m_sendStringIndex(-1), m_device(&device) {
    m_sendStringIndex = AddMethod("SendString");
}

int CTcpClientScript::CallMethod(CLuaVirtualMachine& machine, int methodIndex) {
    lua_State* state = machine.GetState();
    if (methodIndex != m_sendStringIndex || !state)
        return 0;
    // Only the device this script belongs to is written to; any other first argument is ignored.
    if (!lua_islightuserdata(state, 1) || lua_touserdata(state, 1) != m_device->ScriptHandle())
        return 0;
    if (!lua_isstring(state, 2))
        return 0;
    size_t length = 0;
    const char* text = lua_tolstring(state, 2, &length);
    if (text && length > 0)
        m_device->WriteToData(text, length > INT_MAX ? INT_MAX : static_cast<int>(length));
    return 0;
}

bool IsPlainScriptName(const std::string& name) {
    // Without a separator even ".." stays a file name inside the folder ("Scripts\...lua").
    return name.find_first_of("/\\") == std::string::npos;
}

std::string ScriptPathFor(const std::string& name) {
    return "Scripts\\" + name + ".lua";
}
