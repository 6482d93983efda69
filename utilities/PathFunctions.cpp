/*
 * Cuts path text at its last separator or last dot. Only the directory function consults the
 * current directory; the others work on the text alone, and a null path counts as an empty one.
 */
#include "utilities/PathFunctions.h"

#include <windows.h>

#include <algorithm>

std::string GetPathDirectory(const char* path) {
    char absolute[MAX_PATH];
    if (!_fullpath(absolute, path ? path : "", sizeof absolute))
        return std::string();
    const std::string full(absolute);
    size_t separator = full.rfind('\\');
    if (separator == std::string::npos)
        separator = full.rfind('/');
    // The separator itself is dropped, so "C:\a.txt" gives "C:".
    return separator == std::string::npos ? full : full.substr(0, separator);
}

std::string GetPathFileName(const char* path) {
    std::string name = path ? path : "";
    std::replace(name.begin(), name.end(), '/', '\\');
    const size_t separator = name.rfind('\\');
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

std::string GetPathFileTitle(const char* path) {
    const std::string name = GetPathFileName(path);
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty title.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetPathExtension(const char* path) {
    const std::string text = path ? path : "";
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? std::string() : text.substr(dot + 1);
}
