#pragma once

#include <winsock2.h>

#include <atomic>

// A UDP socket field that several threads may close: taking the socket out and leaving
// INVALID_SOCKET is one step, so it is closed exactly once.
void CloseUdpSocket(std::atomic<SOCKET>& field);

// A UDP socket bound to the port on every local address; INVALID_SOCKET when it cannot be made or bound.
SOCKET BindUdpSocket(sockaddr_in& address, int port);

// The largest datagram UDP over IPv4 can carry fits a receive buffer of this size.
constexpr int kDatagramBufferSize = 65536;
