#pragma once

#include <string>

// Cutting a path text into its parts. The separator is "\"; "/" is accepted too.

// The folder part of the path made absolute against the current directory (empty when the absolute
// form does not fit in MAX_PATH).
std::string GetPathDirectory(const char* path);
// The part after the last separator (empty when the path ends with one).
std::string GetPathFileName(const char* path);
// The file name without its last extension.
std::string GetPathFileTitle(const char* path);
// The text after the last dot of the whole path, letter case kept.
std::string GetPathExtension(const char* path);
