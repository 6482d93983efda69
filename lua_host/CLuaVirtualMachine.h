#pragma once

#include "lua_host/Lua.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

// One Lua state with the standard libraries and the global "trace"; runs script files in protected
// mode and keeps the text of the last error. Used by one thread at a time.
class CLuaVirtualMachine {
public:
    CLuaVirtualMachine();
    virtual ~CLuaVirtualMachine();
    virtual bool IsReady() const { return m_ready; }

    // (Re)creates the state; false when none can be made.
    bool OpenState();
    // Loads and runs the file; on failure its error text becomes the last error.
    bool RunScriptFile(const char* path);
    // Takes the text of the value on top of the stack as the last error; the stack is not changed.
    void SaveLastError();

    lua_State* GetState() const { return m_state; }
    // Null when there is no last error.
    const char* GetLastErrorText() const { return m_lastError ? m_lastError->c_str() : nullptr; }
    // Moves on with every new state, so objects made on an earlier state leave the new one alone.
    unsigned GetGeneration() const { return m_generation; }

    // Script code still running once `milliseconds` have passed from now (0: at once) raises an
    // error, so a loop that never returns gives its thread back. Safe from any thread.
    void InterruptAfter(DWORD milliseconds);
    // Lets script code run for as long as it takes again, and forgets an interrupt that happened.
    void CancelInterrupt();
    // Script code was ended by an interrupt since the last CancelInterrupt.
    bool WasInterrupted() const { return m_interrupted.load(); }

private:
    CLuaVirtualMachine(const CLuaVirtualMachine&) = delete;
    CLuaVirtualMachine& operator=(const CLuaVirtualMachine&) = delete;
    void CloseState();
    static void CheckInterrupt(lua_State* state, lua_Debug* record);

    std::optional<std::string> m_lastError;
    lua_State* m_state;
    bool m_ready;
    unsigned m_generation;
    // GetTickCount64 at which running code is interrupted; 0 while none is asked for.
    std::atomic<ULONGLONG> m_interruptAt;
    std::atomic<bool> m_interrupted;
};
