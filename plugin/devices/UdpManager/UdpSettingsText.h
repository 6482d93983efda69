#pragma once

#include "common/RemoteHostEntry.h"
#include "utilities/CommPortSettings.h"

#include <functional>
#include <string>

// The settings text both UDP devices share: "local port;serial port number;serial record;host list",
// the host list being "host : port" entries joined by ",".

// "host : port", as the list keeps it.
std::string FormatRemoteHostEntry(const std::string& host, int port);

// Reads the text's four fields in order, assigning each the moment it is read; `onHost` gets every
// entry of the host list that reads, up to the first that does not. False when there are fewer than
// four fields, the serial record is refused or an entry does not read.
bool ReadUdpSettings(const std::string& text, int& localPort, int& serialPortNumber, CommPortSettings& serial,
                     const std::function<void(const std::string& host, int port)>& onHost);
