#pragma once

#include <string>
#include <vector>

namespace host {

// What the host knows of each device type's settings text: the rules docs/settings.md gives, so that a
// refused text can be told why, and a text a device takes but cannot start with is refused early.

// Why a device of `type` refused `settings`: the rule the text breaks (too few fields, a field that
// does not read), then where docs/settings.md tells the rules; only the pointer when no rule is broken.
std::string WhyRefused(const std::string& type, const std::string& settings);

// A field the device takes but could never start with (a TcpServer's ADDRESS given as a name), with
// the pointer to docs/settings.md; empty when there is none.
std::string UnusableField(const std::string& type, const std::string& settings);

// The COM port numbers the settings name (those above 0), in field order.
std::vector<int> PortsNamed(const std::string& type, const std::string& settings);

} // namespace host
