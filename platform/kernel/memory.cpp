// Global memory blocks: fixed blocks whose handle is their address, as Windows gives them.
#include "kernel/handle_table.h"
#include "win/kernel.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace {
std::mutex gBlocksMutex;
std::map<void*, SIZE_T>& Blocks() {
    return fw::Immortal<std::map<void*, SIZE_T>>();
}
} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    // A request for 0 bytes still allocates 1, so null means failure alone; the table keeps the 0,
    // which GlobalSize reports.
    void* block =
        (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(gBlocksMutex);
    Blocks()[block] = bytes;
    return block;
}

// Returns null on success and the handle itself on failure. An address not in the table never
// reaches free.
HGLOBAL GlobalFree(HGLOBAL memory) {
    if (!memory)
        return nullptr;
    std::lock_guard<std::mutex> guard(gBlocksMutex);
    auto it = Blocks().find(memory);
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    // The entry goes before the memory does, under the lock: once freed, the address may be handed
    // out again and registered by another thread.
    Blocks().erase(it);
    std::free(memory);
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL memory) {
    return memory;
}
BOOL GlobalUnlock(HGLOBAL) {
    return TRUE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(gBlocksMutex);
    auto it = Blocks().find(memory);
    return it == Blocks().end() ? 0 : it->second;
}
