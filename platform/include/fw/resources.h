// How a module hands its embedded resources to the platform, which then answers FindResourceA for it.
#pragma once

#include "win/kernel.h"

struct FW_RESOURCE_ENTRY {
    const char* typeName; // a named type ("GIF"), or null when the type is a number
    unsigned typeId;      // a numbered type (RT_DIALOG = 5), when typeName is null
    unsigned id;          // the resource's numeric name
    const unsigned char* data;
    unsigned size;
};

extern "C++" {
// Registers a module's table (kept by pointer: it must live as long as the module) and returns its handle.
FW_API HMODULE fw_RegisterModule(const char* moduleName, const FW_RESOURCE_ENTRY* entries, size_t count);
FW_API void fw_UnregisterModule(HMODULE module);
// Registers a module whose one resource is a dialog template given as text; the text is kept by
// pointer and must live as long as the module.
FW_API HMODULE fw_RegisterDialogTextModule(const char* moduleName, unsigned dialogId,
                                           const char* templateText);
}
