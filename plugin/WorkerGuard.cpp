#include "plugin/WorkerGuard.h"

#include "plugin/PluginHost.h"

void LogWorkerException(const std::string& displayName, const char* what) noexcept {
    try {
        PluginLog(LOG_ERROR, FormatText("[%s] Unexpected error: %s", displayName.c_str(), what ? what : ""));
    } catch (...) {
        // Nothing is left to report it with.
    }
}
