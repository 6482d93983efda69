// The shell, as system code includes it.
#pragma once

#include <windows.h>

#include "win/shlobj.h"
