#pragma once

namespace host {

// The configuration `ferrowind-host demo` runs: it needs no hardware.
extern const char* const kDemoConfig;

} // namespace host
