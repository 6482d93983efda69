// The C runtime's path helpers that system code takes from <stdlib.h> on Windows.
#pragma once

#include "win/types.h"

#ifndef _MAX_PATH
#define _MAX_PATH 260
#endif

extern "C++" {
// Makes a path absolute against the current directory, lexically ("." and ".." folded, either
// separator accepted, the native one written). An empty path gives the current directory. With a
// null buffer the result is allocated with malloc. Null when the result does not fit in maxLength.
FW_API char* _fullpath(char* absPath, const char* relPath, size_t maxLength);
}
