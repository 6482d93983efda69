/*
 * Turns away a settings change on a running device; a stopped one causes no log line.
 */
#include "plugin/SettingsWhileRunning.h"

#include "plugin/PluginHost.h"

bool RefuseSettingsWhileRunning(bool running, const std::string& displayName) {
    if (!running)
        return false;
    PluginLog(LOG_ERROR,
              FormatText("[%s] Settings cannot change while the device runs", displayName.c_str()));
    return true;
}
