#pragma once

#include <cstdint>
#include <string>

// A byte count as a short text: "512 bytes", "1.50 KB", "3.25 MB", "5.00 GB".
std::string FormatSize(int64_t bytes);
