// Folders: the current directory, making folders, attributes and folder listings (FindFirstFileA).
// Paths accept both "\" and "/" as separators; names come back byte for byte.
#pragma once

#include "win/kernel.h"
#include "win/runtime.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#endif
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

extern "C++" {
// Answers the length written (without the terminating zero), or, when the buffer is too small, the
// size needed (with it) and leaves the buffer alone; 0 on failure.
FW_API DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
FW_API BOOL SetCurrentDirectoryA(LPCSTR path);
FW_API BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
FW_API DWORD GetFileAttributesA(LPCSTR path);

// Lists the folder part of the pattern; the last part may hold "*" and "?" (letter case ignored,
// "*.*" matches every name). Entries come in name order, "." and ".." first. The handle is closed
// with FindClose (CloseHandle closes it too).
FW_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
FW_API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
FW_API BOOL FindClose(HANDLE find);
}

#define WIN32_FIND_DATA WIN32_FIND_DATAA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define CreateDirectory CreateDirectoryA
#define GetFileAttributes GetFileAttributesA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
