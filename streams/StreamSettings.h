#pragma once

#include "common/CRefPtr.h"
#include "common/IDataStream.h"

#include <string>

namespace streams {

// Builds a stream from its settings text; never null.
CRefPtr<IDataStream> MakeStreamFromSettings(const std::string& settings);

} // namespace streams
