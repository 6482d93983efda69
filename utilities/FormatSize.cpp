/*
 * Picks the largest unit that the byte count exceeds and prints the count in it with two decimals,
 * or as whole bytes when it is small.
 */
#include "utilities/FormatSize.h"

#include <cstdio>

namespace {

std::string FormatUnits(int64_t bytes, double unit, const char* unitName) {
    char text[1024];
    // Shown at single precision, as the counters always were.
    const float value = static_cast<float>(static_cast<double>(bytes) / unit);
    std::snprintf(text, sizeof text, "%0.2f %s", static_cast<double>(value), unitName);
    return text;
}

} // namespace

std::string FormatSize(int64_t bytes) {
    char text[1024];
    if (bytes < 0) {
        std::snprintf(text, sizeof text, "%ld %s", static_cast<long>(static_cast<int32_t>(bytes)), "bytes");
        return text;
    }
    if (bytes > 1073741824)
        return FormatUnits(bytes, 1073741824.0, "GB");
    if (bytes > 1048576)
        return FormatUnits(bytes, 1048576.0, "MB");
    // The limits are exclusive: 1024 gives "1024 bytes", 1536 gives "1.50 KB" and 1048576 gives
    // "1024.00 KB".
    if (bytes > 1024)
        return FormatUnits(bytes, 1024.0, "KB");
    std::snprintf(text, sizeof text, "%ld %s", static_cast<long>(bytes), "bytes");
    return text;
}
