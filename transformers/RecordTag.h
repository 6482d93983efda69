#pragma once

#include <string>

// Whether the first field of a versioned record carries the tag and version: it begins with the tag,
// and with every occurrence of the tag removed the rest reads as that version number.
bool RecordTagMatches(const std::string& field, const char* tag, int version);
