// Module resources: each module registers the table that the build embedded into it.
#include "fw/resources.h"
#include "kernel/handle_table.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

// The entry table is borrowed, not copied: whoever registers it must keep it in place while the
// module or a resource found in it is in use.
struct Module {
    std::string name;
    const FW_RESOURCE_ENTRY* entries;
    size_t count;
};

fw::HandleTable<Module>& Modules() {
    return fw::Immortal<fw::HandleTable<Module>>(fw::kModuleTag);
}

// A found resource is named by its entry's address; entries live as long as their module.
bool TypeMatches(const FW_RESOURCE_ENTRY& entry, LPCSTR type) {
    // A numeric type matches only entries without a type name, and a textual type only entries
    // with one, ignoring letter case.
    if (IS_INTRESOURCE(type))
        return !entry.typeName && entry.typeId == static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(type));
    return entry.typeName && strcasecmp(entry.typeName, type) == 0;
}

} // namespace

HMODULE fw_RegisterModule(const char* moduleName, const FW_RESOURCE_ENTRY* entries, size_t count) {
    auto module = std::make_shared<Module>(Module{moduleName ? moduleName : "", entries, count});
    return reinterpret_cast<HMODULE>(Modules().Insert(std::move(module)));
}

HMODULE fw_RegisterDialogTextModule(const char* moduleName, unsigned dialogId, const char* templateText) {
    // Entries are kept for the process's life: a module's table is read by pointer.
    auto& entries = fw::Immortal<std::deque<FW_RESOURCE_ENTRY>>();
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    // A deque does not move its elements when it grows at the end, so pointers held by earlier
    // modules stay valid. The text is referenced, not copied, and its size leaves out the closing
    // zero.
    entries.push_back(FW_RESOURCE_ENTRY{nullptr, 5, dialogId,
                                        reinterpret_cast<const unsigned char*>(templateText),
                                        static_cast<unsigned>(std::strlen(templateText))});
    return fw_RegisterModule(moduleName, &entries.back(), 1);
}

// Drops the table's reference to the module record; entries made for dialog texts stay.
void fw_UnregisterModule(HMODULE module) {
    Modules().Remove(reinterpret_cast<uint64_t>(module));
}

HRSRC FindResourceA(HMODULE handle, LPCSTR name, LPCSTR type) {
    auto module = Modules().Find(reinterpret_cast<uint64_t>(handle));
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!IS_INTRESOURCE(name)) {
        // Only numeric names are embedded; "#130" is the textual form of one.
        if (!name || name[0] != '#') {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // "#130" becomes the number 130 and from here on takes the same path as
        // MAKEINTRESOURCE(130).
        name = MAKEINTRESOURCE(std::atoi(name + 1));
    }
    const unsigned id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
    bool typeSeen = false;
    for (size_t i = 0; i < module->count; ++i) {
        const FW_RESOURCE_ENTRY& entry = module->entries[i];
        if (!TypeMatches(entry, type))
            continue;
        // Remembered to choose the error: a type that occurs without this id reports a missing
        // name, a type that does not occur reports a missing type.
        typeSeen = true;
        if (entry.id == id)
            return reinterpret_cast<HRSRC>(const_cast<FW_RESOURCE_ENTRY*>(&entry));
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The entry's address passes through as the handle, so LockResource can read the data pointer
    // from it; nothing is loaded or allocated.
    return reinterpret_cast<HGLOBAL>(resource);
}

LPVOID LockResource(HGLOBAL resourceData) {
    if (!resourceData)
        return nullptr;
    return const_cast<unsigned char*>(reinterpret_cast<const FW_RESOURCE_ENTRY*>(resourceData)->data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? reinterpret_cast<const FW_RESOURCE_ENTRY*>(resource)->size : 0;
}

// There is nothing to release, and FALSE is this call's value for success.
BOOL FreeResource(HGLOBAL) {
    return FALSE;
}
