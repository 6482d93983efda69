// The BSD socket calls the Windows Sockets layer stands on, behind plain types, so that the layer's own
// translation units never see <sys/socket.h> beside <winsock2.h>. Results are >= 0 or -errno.
// Addresses and ports are in network byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fw::bsd {

enum class Kind { Stream, Datagram };

// A new non-blocking, close-on-exec IPv4 socket.
int OpenSocket(Kind kind, int protocol);
void CloseDescriptor(int fd);

int Bind(int fd, uint32_t address, uint16_t port, bool reuseAddress);
int Listen(int fd, int backlog);
// A new non-blocking descriptor for a pending connection.
int Accept(int fd, uint32_t* address, uint16_t* port);
int Connect(int fd, uint32_t address, uint16_t port);
int LocalName(int fd, uint32_t* address, uint16_t* port);
int PeerName(int fd, uint32_t* address, uint16_t* port);

struct IoFlags {
    bool outOfBand = false;
    bool peek = false;
    bool dontRoute = false;
    // Datagrams: report a datagram's full length even when it did not fit.
    bool fullLength = false;
};
// Never raises SIGPIPE, never blocks.
long Send(int fd, const void* data, size_t length, IoFlags flags);
long Receive(int fd, void* buffer, size_t length, IoFlags flags);
long SendTo(int fd, const void* data, size_t length, IoFlags flags, uint32_t address, uint16_t port);
long ReceiveFrom(int fd, void* buffer, size_t length, IoFlags flags, uint32_t* address, uint16_t* port);

enum class Direction { Receive, Send, Both };
int Shutdown(int fd, Direction how);

enum class Option {
    ReuseAddress,
    KeepAlive,
    Broadcast,
    DontRoute,
    OobInline,
    SendBuffer,
    ReceiveBuffer,
    NoDelay
};
int SetOption(int fd, Option option, int value);
int GetOption(int fd, Option option, int* value);
int SetLinger(int fd, bool on, int seconds);
int GetLinger(int fd, bool* on, int* seconds);
int PendingError(int fd, int* error);
int BytesQueued(int fd, int* count);

// poll() over descriptors; `ready` gets what each one is ready for.
struct PollEntry {
    int fd;
    bool read;
    bool write;
    bool priority;
    // Results.
    bool readable = false;
    bool writable = false;
    bool urgent = false;
    bool failed = false;
    bool hungUp = false;
};
// Waits up to timeoutMs (negative: no limit), restarting after signals; the number ready, or -errno.
int Poll(std::vector<PollEntry>& entries, int timeoutMs);

// Dotted IPv4 text in every form inet_aton reads; false when it is not one.
bool ParseAddress(const char* text, uint32_t* address);
std::string FormatAddress(uint32_t address);

// Name resolution to IPv4 addresses; 0 or a resolver failure kind.
enum class ResolveFailure { None, NotFound, TryAgain, NoRecovery };
// `reason`, when given, gets the resolver's own words for a failure.
ResolveFailure Resolve(const char* name, std::string* canonicalName, std::vector<uint32_t>* addresses,
                       std::string* reason = nullptr);

} // namespace fw::bsd
