// Umbrella of the stand-in Windows API, as system code includes it.
#pragma once

#include "win/types.h"
#include "win/kernel.h"
#if __has_include("win/files.h")
#include "win/files.h"
#endif
#if __has_include("win/directories.h")
#include "win/directories.h"
#endif
#if __has_include("win/serial.h")
#include "win/serial.h"
#endif
#if __has_include("win/gdi.h")
#include "win/gdi.h"
#endif
#if __has_include("win/user.h")
#include "win/user.h"
#endif
#if __has_include("win/draw.h")
#include "win/draw.h"
#endif
