#pragma once

#include "utilities/CommPortSettings.h"

#include <functional>
#include <string>

// The settings text both UDP devices share: "local port;serial port number;serial record;host list",
// the host list being "host : port" entries joined by ",".

// The longest host text an entry may carry.
constexpr size_t kMaxRemoteHostLength = 1023;

// One entry read like "%s : %d": blanks, a host without blanks, blanks, ":", blanks, a signed number;
// text after the number is ignored. False when host and port cannot both be read, or the host is longer
// than kMaxRemoteHostLength.
bool ReadRemoteHostEntry(const std::string& entry, std::string& host, int& port,
                         size_t maxHostLength = kMaxRemoteHostLength);
// "host : port", as the list keeps it.
std::string FormatRemoteHostEntry(const std::string& host, int port);

// Reads the text's four fields in order, assigning each the moment it is read; `onHost` gets every
// entry of the host list that reads, up to the first that does not. False when there are fewer than
// four fields, the serial record is refused or an entry does not read.
bool ReadUdpSettings(const std::string& text, int& localPort, int& serialPortNumber, CommPortSettings& serial,
                     const std::function<void(const std::string& host, int port)>& onHost);
