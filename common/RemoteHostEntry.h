#pragma once

#include <cstddef>
#include <string>

// One entry of the UDP devices' host list, "host : port".

// The longest host text an entry may carry.
constexpr size_t kMaxRemoteHostLength = 1023;

// One entry read like "%s : %d": blanks, a host without blanks, blanks, ":", blanks, a signed number;
// text after the number is ignored. False when host and port cannot both be read, or the host is longer
// than maxHostLength.
bool ReadRemoteHostEntry(const std::string& entry, std::string& host, int& port,
                         size_t maxHostLength = kMaxRemoteHostLength);
