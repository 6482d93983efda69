// The common dialogs, as system code includes them.
#pragma once

#include <windows.h>

#include "win/commdlg.h"
