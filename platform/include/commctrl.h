// The common controls, as system code includes them.
#pragma once

#include <windows.h>

#include "win/commctrl.h"
