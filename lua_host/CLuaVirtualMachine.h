#pragma once

#include "lua_host/CLuaMemoryBudget.h"
#include "lua_host/Lua.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

// Most a state may hold: ample for a device script, and what a runaway one costs the process.
constexpr size_t kLuaStateMemoryLimit = 64u << 20;

// One Lua state with the standard libraries and the global "trace"; runs script files in protected
// mode and keeps the text of the last error. A script cannot take the process down: the state's
// memory is capped, every call is bounded in time (GetLuaCallTimeLimit) and os.exit raises an error.
// Used by one thread at a time.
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
    // lua_pcall of the function below `arguments` values on the state's stack, interrupted once the
    // call time limit has passed (or earlier, when InterruptAfter asks). Answers lua_pcall's status.
    int CallProtected(int arguments, int results);
    // The last call that failed was ended by a limit of the machine (time, memory, os.exit) rather
    // than by an error of the script's own.
    bool LastCallHitALimit() const { return m_lastCallHitALimit; }

    lua_State* GetState() const { return m_state; }
    // Null when there is no last error.
    const char* GetLastErrorText() const { return m_lastError ? m_lastError->c_str() : nullptr; }
    // Moves on with every new state, so objects made on an earlier state leave the new one alone.
    unsigned GetGeneration() const { return m_generation; }

    // Script code still running once `milliseconds` have passed from now (0: at once) raises an
    // error, so a loop that never returns gives its thread back sooner than its call's own limit.
    // Safe from any thread.
    void InterruptAfter(DWORD milliseconds);
    // Leaves each call to its own limit again, and forgets an interrupt that happened.
    void CancelInterrupt();
    // The last call was ended by an interrupt (unless CancelInterrupt came after it).
    bool WasInterrupted() const { return m_interrupted.load(); }

private:
    CLuaVirtualMachine(const CLuaVirtualMachine&) = delete;
    CLuaVirtualMachine& operator=(const CLuaVirtualMachine&) = delete;
    void CloseState();
    static CLuaVirtualMachine* MachineOf(lua_State* state);
    static void CheckInterrupt(lua_State* state, lua_Debug* record);
    // The scripts' os.exit.
    static int RefuseExit(lua_State* state);

    std::optional<std::string> m_lastError;
    lua_State* m_state;
    bool m_ready;
    unsigned m_generation;
    // The allocator's count; a state closes with all of its blocks given back.
    CLuaMemoryBudget m_budget;
    // GetTickCount64 at which running code is interrupted; 0 while none is asked for.
    std::atomic<ULONGLONG> m_interruptAt;
    std::atomic<bool> m_interrupted;
    // The running call's own end, 0 outside calls; only the thread running the state uses it.
    ULONGLONG m_callEndsAt;
    bool m_exitRefused;
    bool m_lastCallHitALimit;
};
