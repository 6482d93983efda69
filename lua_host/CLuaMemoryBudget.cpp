#include "lua_host/CLuaMemoryBudget.h"

#include <cstdlib>

void* CLuaMemoryBudget::Allocate(void* context, void* block, size_t oldSize, size_t newSize) {
    CLuaMemoryBudget* budget = static_cast<CLuaMemoryBudget*>(context);
    // A new block has nothing to give back.
    if (!block)
        oldSize = 0;
    if (newSize == 0) {
        free(block);
        budget->m_used -= oldSize;
        return nullptr;
    }
    // Only growth is refused: Lua relies on a shrink never failing.
    if (newSize > oldSize && newSize - oldSize > budget->m_limit - budget->m_used)
        return nullptr;
    void* grown = realloc(block, newSize);
    if (!grown)
        return nullptr;
    budget->m_used = budget->m_used - oldSize + newSize;
    return grown;
}
