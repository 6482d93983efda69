/*
 * Turns the exception being handled into one log line; the logging has its own guard because
 * formatting can throw too.
 */
#include "plugin/WorkerGuard.h"

#include "plugin/PluginHost.h"

#include <exception>

namespace {

void LogUnexpected(const std::string& displayName, const char* what) noexcept {
    try {
        PluginLog(LOG_ERROR, FormatText("[%s] Unexpected error: %s", displayName.c_str(), what));
    } catch (...) {
        // Nothing is left to report it with.
    }
}

} // namespace

void LogCurrentException(const std::string& displayName) noexcept {
    try {
        // Rethrowing recovers the exception's type; with none being handled, this would call
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        LogUnexpected(displayName, e.what());
    } catch (...) {
        LogUnexpected(displayName, "unknown exception");
    }
}
