#pragma once

#include <string>

// A device whose threads read its settings without a lock takes no new ones while it runs: logs why,
// under the device's display name, and answers true; the caller then returns false, changing nothing.
bool RefuseSettingsWhileRunning(bool running, const std::string& displayName);
