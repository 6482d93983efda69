#include "host/DemoConfig.h"

namespace host {

const char* const kDemoConfig = R"(# Ferrowind demo: two virtual ports joined as a null-modem cable.
pair COM10 COM11
)";

} // namespace host
