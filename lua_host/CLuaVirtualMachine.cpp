#include "lua_host/CLuaVirtualMachine.h"

#include "lua_host/LuaCallTimeLimit.h"
#include "lua_host/LuaProtected.h"
#include "lua_host/LuaTrace.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The hook looks for an interrupt once in this many virtual machine instructions.
constexpr int kInstructionsBetweenChecks = 1000;
// The registry key under which a state keeps its machine, for the hook.
const char kMachineKey = 0;
const char kExitRefused[] = "os.exit is not available to device scripts";

// Nothing runs unprotected, so this is never reached; Lua itself would end the process after it.
int IgnorePanic(lua_State*) {
    return 0;
}

struct ChunkReader {
    const char* data;
    size_t size;
    bool done;
};

const char* ReadChunk(lua_State*, void* context, size_t* size) {
    ChunkReader* reader = static_cast<ChunkReader*>(context);
    if (reader->done) {
        *size = 0;
        return nullptr;
    }
    reader->done = true;
    *size = reader->size;
    return reader->data;
}

struct FreeDeleter {
    void operator()(char* text) const { free(text); }
};
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

// Reads the whole script. The path may use "\" separators; error texts name it as given, as Lua's
// own file loader does.
bool ReadScript(const char* path, std::string& chunk, std::string& error) {
    std::unique_ptr<char, FreeDeleter> native(_fullpath(nullptr, path, 0));
    std::unique_ptr<FILE, FileCloser> file(native ? fopen(native.get(), "rb") : nullptr);
    if (!file) {
        error = std::string("cannot open ") + path + ": " + strerror(native ? errno : ENOENT);
        return false;
    }
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, file.get())) > 0)
        chunk.append(buffer, count);
    if (ferror(file.get())) {
        error = std::string("cannot read ") + path + ": " + strerror(errno);
        return false;
    }
    // A first line starting with "#" is skipped, its line feed kept so line numbers still match.
    if (!chunk.empty() && chunk[0] == '#') {
        size_t lineEnd = chunk.find('\n');
        if (lineEnd == std::string::npos)
            lineEnd = chunk.size();
        chunk.erase(0, lineEnd);
        if (chunk.size() > 1 && chunk[1] == LUA_SIGNATURE[0])
            chunk.erase(0, 1);
    }
    return true;
}

} // namespace

CLuaVirtualMachine::CLuaVirtualMachine()
    : m_state(nullptr), m_ready(false), m_generation(0), m_budget(kLuaStateMemoryLimit), m_interruptAt(0),
      m_interrupted(false), m_callEndsAt(0), m_exitRefused(false), m_lastCallHitALimit(false) {}

CLuaVirtualMachine::~CLuaVirtualMachine() {
    CloseState();
}

void CLuaVirtualMachine::CloseState() {
    if (m_state)
        lua_close(m_state);
    m_state = nullptr;
    m_ready = false;
}

bool CLuaVirtualMachine::OpenState() {
    CloseState();
    ++m_generation;
    lua_State* state = lua_newstate(CLuaMemoryBudget::Allocate, &m_budget);
    if (!state)
        return false;
    lua_atpanic(state, IgnorePanic);
    auto open = [this](lua_State* inner) {
        luaL_openlibs(inner);
        lua_pushcfunction(inner, LuaTrace);
        lua_setfield(inner, LUA_GLOBALSINDEX, "trace");
        // Ending the process would skip every device's Stop.
        lua_getfield(inner, LUA_GLOBALSINDEX, "os");
        lua_pushcfunction(inner, RefuseExit);
        lua_setfield(inner, -2, "exit");
        lua_pushlightuserdata(inner, const_cast<char*>(&kMachineKey));
        lua_pushlightuserdata(inner, this);
        lua_rawset(inner, LUA_REGISTRYINDEX);
    };
    if (!LuaRunProtected(state, open)) {
        lua_close(state);
        return false;
    }
    lua_sethook(state, CheckInterrupt, LUA_MASKCOUNT, kInstructionsBetweenChecks);
    m_state = state;
    m_ready = true;
    return true;
}

CLuaVirtualMachine* CLuaVirtualMachine::MachineOf(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kMachineKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    CLuaVirtualMachine* machine = static_cast<CLuaVirtualMachine*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return machine;
}

int CLuaVirtualMachine::RefuseExit(lua_State* state) {
    if (CLuaVirtualMachine* machine = MachineOf(state))
        machine->m_exitRefused = true;
    return luaL_error(state, "%s", kExitRefused);
}

void CLuaVirtualMachine::CheckInterrupt(lua_State* state, lua_Debug*) {
    CLuaVirtualMachine* machine = MachineOf(state);
    if (!machine)
        return;
    // The earlier of the running call's own end and an interrupt asked for from outside.
    ULONGLONG at = machine->m_interruptAt.load();
    if (machine->m_callEndsAt != 0 && (at == 0 || machine->m_callEndsAt < at))
        at = machine->m_callEndsAt;
    if (at == 0 || GetTickCount64() < at) {
        if (lua_gethookcount(state) != kInstructionsBetweenChecks)
            lua_sethook(state, CheckInterrupt, LUA_MASKCOUNT, kInstructionsBetweenChecks);
        return;
    }
    machine->m_interrupted = true;
    // Checked at every instruction from now on, so that code which catches the error gets no
    // further than its next instruction.
    lua_sethook(state, CheckInterrupt, LUA_MASKCOUNT, 1);
    // Where the running function is, as Lua's own errors say it.
    luaL_where(state, 0);
    lua_pushstring(state, "interrupted: the script did not return in time");
    lua_concat(state, 2);
    lua_error(state);
}

void CLuaVirtualMachine::InterruptAfter(DWORD milliseconds) {
    // Never 0, which means no interrupt.
    m_interruptAt = GetTickCount64() + milliseconds + 1;
}

void CLuaVirtualMachine::CancelInterrupt() {
    m_interruptAt = 0;
    m_interrupted = false;
}

bool CLuaVirtualMachine::RunScriptFile(const char* path) {
    if (!m_ready || !m_state || !path)
        return false;
    std::string chunk, error;
    if (!ReadScript(path, chunk, error)) {
        m_lastError = error;
        return false;
    }
    const std::string chunkName = std::string("@") + path;
    ChunkReader reader{chunk.data(), chunk.size(), false};
    const char* name = chunkName.c_str();
    bool succeeded = true;
    // The chunk's results are dropped with the step's frame, so the stack top stays where it was.
    auto run = [this, &reader, name, &succeeded](lua_State* inner) {
        if (lua_load(inner, ReadChunk, &reader, name) != 0 || CallProtected(0, LUA_MULTRET) != 0) {
            SaveLastError();
            succeeded = false;
        }
    };
    return LuaRunProtected(m_state, run, this) && succeeded;
}

int CLuaVirtualMachine::CallProtected(int arguments, int results) {
    // A call made from inside another keeps the outer call's end when that comes first.
    const ULONGLONG outerEndsAt = m_callEndsAt;
    const bool outerExitRefused = m_exitRefused;
    const ULONGLONG endsAt = GetTickCount64() + GetLuaCallTimeLimit() + 1;
    m_callEndsAt = outerEndsAt != 0 && outerEndsAt < endsAt ? outerEndsAt : endsAt;
    m_exitRefused = false;
    m_interrupted = false;
    // Put back for every call: a script may have replaced or removed the hook.
    lua_sethook(m_state, CheckInterrupt, LUA_MASKCOUNT, kInstructionsBetweenChecks);
    const int status = lua_pcall(m_state, arguments, results, 0);
    m_lastCallHitALimit = status == LUA_ERRMEM || (status != 0 && (m_interrupted || m_exitRefused));
    m_callEndsAt = outerEndsAt;
    m_exitRefused = outerExitRefused;
    if (status == LUA_ERRMEM) {
        // What the failed call left is garbage now: give it back before the next call needs room.
        auto collect = [](lua_State* inner) { lua_gc(inner, LUA_GCCOLLECT, 0); };
        LuaRunProtected(m_state, collect);
    }
    return status;
}

void CLuaVirtualMachine::SaveLastError() {
    m_lastError.reset();
    if (!m_state || lua_gettop(m_state) == 0)
        return;
    // Converted by hand: lua_tostring would allocate on the state, which is unsafe outside protection.
    if (lua_type(m_state, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(m_state, -1, &length);
        m_lastError = std::string(text, length);
    } else if (lua_type(m_state, -1) == LUA_TNUMBER) {
        char text[64];
        snprintf(text, sizeof text, LUA_NUMBER_FMT, static_cast<LUAI_UACNUMBER>(lua_tonumber(m_state, -1)));
        m_lastError = std::string(text);
    }
}
