#pragma once

#include <cstddef>

// The allocator of one Lua state: counts what the state holds and refuses to let it grow past a
// limit, so a script that allocates without end gets Lua's "not enough memory" error instead of
// taking the process's memory. Used only by the thread that runs the state.
class CLuaMemoryBudget {
public:
    explicit CLuaMemoryBudget(size_t limit) : m_limit(limit), m_used(0) {}

    // The allocator for lua_newstate, with the budget as its user data.
    static void* Allocate(void* budget, void* block, size_t oldSize, size_t newSize);

private:
    CLuaMemoryBudget(const CLuaMemoryBudget&) = delete;
    CLuaMemoryBudget& operator=(const CLuaMemoryBudget&) = delete;

    size_t m_limit;
    size_t m_used;
};
