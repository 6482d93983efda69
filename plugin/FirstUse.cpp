#include "plugin/FirstUse.h"

#include <atomic>

namespace {
// Newest first; a plain pointer needs no destruction, so the list outlives every static.
constinit std::atomic<FirstUseObject*> gNewest{nullptr};
} // namespace

void KeepUntilUnload(std::unique_ptr<FirstUseObject> object) {
    FirstUseObject* node = object.release();
    node->next = gNewest.load(std::memory_order_relaxed);
    while (!gNewest.compare_exchange_weak(node->next, node, std::memory_order_acq_rel))
        ;
}

void DestroyFirstUseObjects() {
    for (FirstUseObject* node = gNewest.exchange(nullptr); node;) {
        std::unique_ptr<FirstUseObject> gone(node);
        node = node->next;
    }
}
