#pragma once

#include "transformers/ITransformer.h"

#include <memory>
#include <string>
#include <vector>

// One side of a Bridge: the stream it is built from, whether it may be written, and the chain that
// the data read from its stream passes through. A copy shares the transformers.
struct BridgeEndpointConfig {
    std::string StreamSettings;
    bool ReadOnly = false;
    std::vector<std::shared_ptr<ITransformer>> Transformers;

    // "bridge_001,%s,%d,%s"; the stream settings go unescaped, so a "," in them cannot be read back.
    std::string ToString() const;
    // Reads the record or its older form (stream settings, then an optional read-only number). A record
    // of another version is accepted and changes nothing; a version-1 record without exactly four
    // fields is rejected and changes nothing.
    bool FromString(const char* text);
};
