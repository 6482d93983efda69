#pragma once

#include <cstdint>

// Which editor a grid row gets; a Bool, Color or Custom value chooses its own.
enum class PropertyEditorKind : int32_t {
    Text = 0,
    FilePath = 1,
    FolderPath = 2,
    Color = 3,
    Custom = 4,
    Boolean = 5,
};
