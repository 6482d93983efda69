#include "lua_host/CLuaScript.h"

#include "lua_host/CLuaVirtualMachine.h"
#include "lua_host/LuaProtected.h"

#include <climits>
#include <mutex>
#include <set>

namespace {

const char kCallbackError[] = "LuaCallback -> Failed to call the class function";

// Every live script object: key 0 of a table is trusted only when it names one of them, so a script
// that stores some other light userdata there (a device pointer, a dead object's address) gets a
// Lua error instead of a wild call.
std::mutex& LiveMutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<const CLuaScript*>& LiveScripts() {
    static std::set<const CLuaScript*> scripts;
    return scripts;
}

// Pushes the object's table; false when the registry no longer holds a table there.
bool PushTable(lua_State* state, int table) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, table);
    return lua_istable(state, -1);
}

// Looks the name up in the table, raw; with a reference asked for, a function found is also held in
// the registry, so it can be pushed later without allocating.
bool FindFunction(lua_State* state, int table, const char* name, int* reference) {
    bool found = false;
    auto look = [table, name, reference, &found](lua_State* inner) {
        if (!PushTable(inner, table))
            return;
        lua_pushstring(inner, name);
        lua_rawget(inner, -2);
        found = lua_isfunction(inner, -1);
        if (found && reference)
            *reference = luaL_ref(inner, LUA_REGISTRYINDEX);
    };
    return LuaRunProtected(state, look) && found;
}

} // namespace

CLuaScript::CLuaScript(CLuaVirtualMachine& machine)
    : m_methodCount(0), m_machine(&machine), m_tableRef(0), m_argumentCount(0), m_state(machine.GetState()),
      m_generation(machine.GetGeneration()), m_callPrepared(false), m_callBase(0) {
    if (machine.IsReady()) {
        int reference = 0;
        auto create = [this, &reference](lua_State* inner) {
            lua_newtable(inner);
            lua_pushlightuserdata(inner, this);
            lua_rawseti(inner, -2, 0);
            reference = luaL_ref(inner, LUA_REGISTRYINDEX);
        };
        if (LuaRunProtected(m_state, create))
            m_tableRef = reference;
    }
    std::lock_guard<std::mutex> guard(LiveMutex());
    LiveScripts().insert(this);
}

CLuaScript::~CLuaScript() {
    {
        std::lock_guard<std::mutex> guard(LiveMutex());
        LiveScripts().erase(this);
    }
    if (!OnOwnState() || m_tableRef <= 0)
        return;
    // The table lives on until the state closes; a script that kept it gets the callback's error.
    const int table = m_tableRef;
    auto detach = [table](lua_State* inner) {
        if (PushTable(inner, table)) {
            lua_pushnil(inner);
            lua_rawseti(inner, -2, 0);
        }
    };
    LuaRunProtected(m_state, detach);
}

bool CLuaScript::OnOwnState() const {
    return m_machine->IsReady() && m_machine->GetGeneration() == m_generation && m_state;
}

CLuaScript* CLuaScript::FindLive(void* address, lua_State* state) {
    std::lock_guard<std::mutex> guard(LiveMutex());
    auto found = LiveScripts().find(static_cast<const CLuaScript*>(address));
    if (found == LiveScripts().end() || (*found)->m_state != state)
        return nullptr;
    return const_cast<CLuaScript*>(*found);
}

int CLuaScript::AddMethod(const char* name) {
    if (!OnOwnState())
        return -1;
    const int index = m_methodCount + 1;
    const int table = m_tableRef;
    bool added = false;
    auto add = [table, name, index, &added](lua_State* inner) {
        if (!PushTable(inner, table))
            return;
        lua_pushstring(inner, name);
        lua_pushnumber(inner, index);
        lua_pushcclosure(inner, LuaCallback, 1);
        lua_settable(inner, -3);
        added = true;
    };
    if (!LuaRunProtected(m_state, add) || !added)
        return -1;
    m_methodCount = index;
    return index;
}

bool CLuaScript::HasFunction(const char* name) {
    if (!OnOwnState() || !name)
        return false;
    return FindFunction(m_state, m_tableRef, name, nullptr);
}

bool CLuaScript::PrepareCall(const char* name) {
    if (!OnOwnState())
        return true;
    m_callPrepared = false;
    m_argumentCount = 0;
    if (!name)
        return false;
    // Handed over through a registry reference, so the pushes onto the caller's stack allocate nothing.
    const int table = m_tableRef;
    int function = LUA_NOREF;
    if (!FindFunction(m_state, table, name, &function))
        return false;
    const bool room = LuaReserveStack(m_state, 2);
    const int base = lua_gettop(m_state);
    if (room) {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, function);
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, table);
    }
    auto release = [function](lua_State* inner) { luaL_unref(inner, LUA_REGISTRYINDEX, function); };
    LuaRunProtected(m_state, release);
    if (!room)
        return false;
    m_callBase = base;
    m_callPrepared = true;
    return true;
}

void CLuaScript::PushPointerArg(void* pointer) {
    // Only onto a prepared call: a stray push would stay on the stack.
    if (!OnOwnState() || !m_callPrepared)
        return;
    if (!LuaReserveStack(m_state, 1)) {
        lua_settop(m_state, m_callBase);
        m_callPrepared = false;
        return;
    }
    lua_pushlightuserdata(m_state, pointer);
    ++m_argumentCount;
}

bool CLuaScript::Call() {
    if (!OnOwnState() || !m_callPrepared)
        return false;
    m_callPrepared = false;
    // The function must still sit below the table and the pushed arguments, with nothing above them.
    if (lua_gettop(m_state) != m_callBase + m_argumentCount + 2 || !lua_isfunction(m_state, m_callBase + 1))
        return false;
    if (m_machine->CallProtected(m_argumentCount + 1, 0) == 0)
        return true;
    m_machine->SaveLastError();
    lua_pop(m_state, 1);
    return false;
}

int LuaCallback(lua_State* state) {
    CLuaScript* object = nullptr;
    if (lua_istable(state, 1)) {
        lua_rawgeti(state, 1, 0);
        if (lua_islightuserdata(state, -1))
            object = CLuaScript::FindLive(lua_touserdata(state, -1), state);
    }
    if (!object) {
        lua_pushstring(state, kCallbackError);
        return lua_error(state);
    }
    const lua_Number number = lua_tonumber(state, lua_upvalueindex(1));
    const int index = (number >= INT_MIN && number <= INT_MAX) ? static_cast<int>(number) : 0;
    lua_pop(state, 1);
    lua_remove(state, 1);
    int results = 0;
    bool failed = false;
    try {
        results = object->CallMethod(*object->m_machine, index);
    } catch (...) {
        failed = true;
    }
    // Raised outside the handler: the error jumps over native frames.
    if (failed) {
        lua_pushstring(state, kCallbackError);
        return lua_error(state);
    }
    return results;
}
