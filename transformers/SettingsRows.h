#pragma once

#include "utilities/CPropertyListCtrlMapper.h"

#include <initializer_list>
#include <string>

// One row of a transformer's properties dialog: a flag (Boolean editor) or a text (Text editor).
struct SettingsRow {
    const char* name;
    bool* flag;
    std::string* text;
    const char* help;
};

// Binds the rows, in order, to the settings fields they name.
void BindSettingsRows(LumicUtilities::CPropertyListCtrlMapper& mapper,
                      std::initializer_list<SettingsRow> rows);
