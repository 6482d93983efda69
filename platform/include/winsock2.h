// The Windows Sockets subset, on BSD sockets. The functions keep their Windows names and signatures with
// C++ linkage, so they never stand in for the C library's functions of the same names; a translation unit
// that includes this header must not include <sys/socket.h>, <netinet/in.h>, <netdb.h> or <poll.h>.
#pragma once

#if defined(_SYS_SOCKET_H) || defined(_NETINET_IN_H) || defined(_NETDB_H) || defined(_SYS_POLL_H)
#error "<winsock2.h> and the BSD socket headers cannot share a translation unit"
#endif

#include "win/kernel.h"

// The C library declares its own fd_set, FD_* macros and timeval here; include it first, so that the
// Windows set below replaces the names for everything that follows.
#include <sys/select.h>
#include <sys/types.h>

// Supplies Windows socket types, constants and function declarations, with inline code for socket
// sets and byte order. Callers run WSAStartup first, create sockets, and pass addresses as
// sockaddr pointers with ports and addresses in network order. To wait, they fill sets with
// FD_ZERO and FD_SET, call select, and check the sets it modified with FD_ISSET. Most failures
// appear as SOCKET_ERROR or INVALID_SOCKET, with the reason in WSAGetLastError.
#define FW_WINSOCK2_H 1

typedef UINT_PTR SOCKET;
// SOCKET is unsigned, so this is its largest value and a test such as s < 0 cannot detect failure;
// compare with this constant.
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

// The Windows set: a count and an array.
#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SETSIZE 64
// The first fd_count entries are the members, kept without duplicates by FD_SET; later entries are
// meaningless. Capacity limits how many sockets fit, not how large a handle value may be.
struct fw_fd_set {
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
};
// From here on the name means the Windows set, including in the select declaration below. It must
// follow the system header, whose own type would otherwise be renamed as well.
#define fd_set fw_fd_set

// Closes the gap by shifting later entries down: clearing 7 from {5, 7, 9} leaves {5, 9} and a
// count of 2. It can stop at the first match because members are unique; an absent socket changes
// nothing.
inline void fw_FdClear(SOCKET s, fw_fd_set* set) {
    for (u_int i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] == s) {
            for (u_int j = i + 1; j < set->fd_count; ++j)
                set->fd_array[j - 1] = set->fd_array[j];
            --set->fd_count;
            return;
        }
    }
}
// Adding a member again has no effect, and a new socket is silently dropped once 64 are present.
// Check fd_count or FD_ISSET when that matters.
inline void fw_FdSet(SOCKET s, fw_fd_set* set) {
    for (u_int i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s)
            return;
    if (set->fd_count < FD_SETSIZE)
        set->fd_array[set->fd_count++] = s;
}
inline int fw_FdIsSet(SOCKET s, const fw_fd_set* set) {
    for (u_int i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}
#define FD_CLR(s, set) fw_FdClear((SOCKET)(s), (set))
#define FD_SET(s, set) fw_FdSet((SOCKET)(s), (set))
#define FD_ISSET(s, set) fw_FdIsSet((SOCKET)(s), (set))
// Resets the count and leaves the array untouched. A new set needs this first, since the other
// operations read fd_count.
#define FD_ZERO(set) ((set)->fd_count = 0)

// Addresses, with the Windows layouts (the same bytes as BSD on the wire).
struct in_addr {
    union {
        struct {
            u_char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            u_short s_w1, s_w2;
        } S_un_w;
        uint32_t S_addr;
    } S_un;
};
#define s_addr S_un.S_addr
typedef in_addr IN_ADDR;

typedef USHORT ADDRESS_FAMILY;
struct sockaddr {
    ADDRESS_FAMILY sa_family;
    char sa_data[14];
};
// Padded by sin_zero to 2 + 2 + 4 + 8 = 16 bytes, the size of sockaddr, so pointers to it can be
// cast for bind and connect. Port and address are stored in network order.
struct sockaddr_in {
    short sin_family;
    u_short sin_port;
    in_addr sin_addr;
    char sin_zero[8];
};
typedef sockaddr SOCKADDR;
typedef sockaddr* PSOCKADDR;
typedef sockaddr* LPSOCKADDR;
typedef sockaddr_in SOCKADDR_IN;
typedef sockaddr_in* PSOCKADDR_IN;
typedef sockaddr_in* LPSOCKADDR_IN;

// h_addr_list ends with a null pointer, and each entry before it points to h_length raw address
// bytes, not text.
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]
typedef hostent HOSTENT;
typedef hostent* LPHOSTENT;

// With l_onoff nonzero and l_linger zero, closing resets the connection and discards unsent data;
// a positive l_linger is a wait in seconds.
struct linger {
    u_short l_onoff;
    u_short l_linger;
};

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSAData WSADATA;
typedef WSAData* LPWSADATA;

// Windows' poll, for sets without the 64-socket limit.
struct WSAPOLLFD {
    SOCKET fd;
    SHORT events;
    SHORT revents;
};
typedef WSAPOLLFD* LPWSAPOLLFD;
// These bits differ from those of BSD poll: 0x0001 is POLLERR here but POLLIN on Linux, so event
// masks need translating between the two.
#define POLLRDNORM 0x0100
#define POLLRDBAND 0x0200
#define POLLIN (POLLRDNORM | POLLRDBAND)
#define POLLPRI 0x0400
#define POLLWRNORM 0x0010
#define POLLOUT (POLLWRNORM)
#define POLLWRBAND 0x0020
#define POLLERR 0x0001
#define POLLHUP 0x0002
#define POLLNVAL 0x0004

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY ((u_long)0x00000000)
#define INADDR_LOOPBACK 0x7f000001
#define INADDR_BROADCAST ((u_long)0xffffffff)
#define INADDR_NONE 0xffffffff

#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

#undef FIONBIO
#undef FIONREAD
#define FIONREAD ((long)0x4004667F)
#define FIONBIO ((long)0x8004667E)

// Error codes.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
// On a non-blocking socket this means try later, not a broken connection. A connect still under
// way also reports it, rather than WSAEINPROGRESS.
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// Swaps unconditionally, which presumes a little-endian host: port 80 is 0x0050 and becomes
// 0x5000. The same swap undoes itself, hence the identical ntohs.
inline u_short htons(u_short value) {
    return __builtin_bswap16(value);
}
inline u_short ntohs(u_short value) {
    return __builtin_bswap16(value);
}
// Narrows to 32 bits before swapping because u_long may be wider; INADDR_LOOPBACK, 0x7F000001,
// becomes 0x0100007F.
inline u_long htonl(u_long value) {
    return __builtin_bswap32(static_cast<uint32_t>(value));
}
inline u_long ntohl(u_long value) {
    return __builtin_bswap32(static_cast<uint32_t>(value));
}

extern "C++" {
// Returns the error code itself, since WSAGetLastError cannot be relied on before startup
// succeeds. Each successful call needs a matching WSACleanup.
FW_API int WSAStartup(WORD versionRequested, LPWSADATA data);
FW_API int WSACleanup();
FW_API int WSAGetLastError();
FW_API void WSASetLastError(int error);

FW_API SOCKET socket(int af, int type, int protocol);
FW_API int bind(SOCKET s, const sockaddr* name, int nameLength);
FW_API int listen(SOCKET s, int backlog);
FW_API SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
FW_API int connect(SOCKET s, const sockaddr* name, int nameLength);
// Overwrites the sets with the ready sockets, so rebuild them before each call. Zero means the
// timeout expired; a null timeout waits indefinitely.
FW_API int select(int nfds, fd_set* readFds, fd_set* writeFds, fd_set* exceptFds, const timeval* timeout);
FW_API int WSAPoll(LPWSAPOLLFD fds, ULONG count, INT timeout);
// Zero for a nonzero length means the peer closed a stream in an orderly way; a positive count may
// be less than a full message.
FW_API int recv(SOCKET s, char* buffer, int length, int flags);
FW_API int send(SOCKET s, const char* buffer, int length, int flags);
FW_API int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
FW_API int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
FW_API int shutdown(SOCKET s, int how);
FW_API int closesocket(SOCKET s);
FW_API int ioctlsocket(SOCKET s, long command, u_long* argument);
FW_API int setsockopt(SOCKET s, int level, int name, const char* value, int valueLength);
FW_API int getsockopt(SOCKET s, int level, int name, char* value, int* valueLength);
FW_API int getsockname(SOCKET s, sockaddr* name, int* nameLength);
FW_API int getpeername(SOCKET s, sockaddr* name, int* nameLength);

FW_API u_long inet_addr(const char* text);
// The text lives in a buffer the library reuses, so copy it before the next call.
FW_API char* inet_ntoa(in_addr address);
FW_API hostent* gethostbyname(const char* name);
}
