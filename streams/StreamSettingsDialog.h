#pragma once

#include "common/CRefPtr.h"
#include "common/IDataStream.h"

#include <windows.h>

namespace streams {

// The library's stream settings dialog: one edit holding the settings text. OK takes a text the
// library can read and makes it the result's stream (1); Cancel, or a dialog that cannot run, leaves
// the result alone (0).
int EditStreamSettingsModal(const CRefPtr<IDataStream>& stream, CRefPtr<IDataStream>* result, HWND parent);

// Its template and controls, for whoever answers it.
enum {
    kStreamDialogId = 100,
    kStreamSettingsEdit = 101,
};

} // namespace streams
