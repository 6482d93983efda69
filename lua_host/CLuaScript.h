#pragma once

#include "lua_host/Lua.h"

class CLuaVirtualMachine;

// The native side of an object that scripts see as a Lua table. The table, held in the registry,
// carries the object's address under key 0 and one closure per native method, all dispatched through
// LuaCallback to CallMethod; scripts call them with the colon form. The same table holds the script
// functions that the native side calls (HasFunction, then PrepareCall, PushPointerArg, Call).
// Made on a ready machine and destroyed before it.
class CLuaScript {
public:
    explicit CLuaScript(CLuaVirtualMachine& machine);
    virtual ~CLuaScript();

    // Runs the native method of that index with the script's arguments (less the table) at stack
    // indices 1 upwards; answers the number of results pushed. A C++ exception leaving it becomes the
    // callback's Lua error; a Lua error raised inside it skips its C++ destructors, so raise none
    // while such objects are alive.
    virtual int CallMethod(CLuaVirtualMachine& machine, int methodIndex) = 0;
    virtual void HandleResults(CLuaVirtualMachine& machine, int resultCount) = 0;

    // Answers the method's index (from 1, in order of adding), or -1 when the machine is not ready.
    int AddMethod(const char* name);
    bool HasFunction(const char* name);
    // Pushes the table's function of that name and the table itself as its first argument.
    bool PrepareCall(const char* name);
    void PushPointerArg(void* pointer);
    // Calls the prepared function in protected mode, within the machine's limits; an error becomes the
    // machine's last error. Either way the stack is back where it was before PrepareCall.
    bool Call();

    CLuaVirtualMachine& GetMachine() const { return *m_machine; }
    int GetTableRef() const { return m_tableRef; }

private:
    CLuaScript(const CLuaScript&) = delete;
    CLuaScript& operator=(const CLuaScript&) = delete;
    friend int LuaCallback(lua_State* state);

    // The machine is ready with the state this object was made on.
    bool OnOwnState() const;
    static CLuaScript* FindLive(void* address, lua_State* state);

    int m_methodCount;
    CLuaVirtualMachine* m_machine;
    int m_tableRef;
    int m_argumentCount;
    lua_State* m_state;
    unsigned m_generation;
    bool m_callPrepared;
    int m_callBase;
};

// The native function behind every method closure.
int LuaCallback(lua_State* state);
