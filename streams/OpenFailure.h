#pragma once

#include <fw/last_error.h>

#include <cctype>
#include <string>

namespace streams {

// An Open that fails leaves its reason (after what it is about, when given) as the thread's last error,
// for whoever opened to show; false.
inline bool FailOpen(std::string why, const std::string& about = std::string()) {
    // strerror's texts start with a capital; reasons read in lower case, as the platform's own do.
    if (why.size() > 1 && std::isupper(static_cast<unsigned char>(why[0])) &&
        std::islower(static_cast<unsigned char>(why[1])))
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    fw_SetLastErrorText(ERROR_OPEN_FAILED, about.empty() ? why : about + ": " + why);
    return false;
}

} // namespace streams
