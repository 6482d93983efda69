// The least a serial-to-TCP server costs when it reads its port the way our devices do: each pass
// pauses 1 ms, asks how many bytes are queued, reads exactly those and sends them to its one client.
// Nothing else: no locks, no trace lines, no second query. The TcpServer bench runs it beside ours, so
// the CPU per MB that this loop costs on the machine is seen next to what the TcpServer spends.
//   bench_pass_loop PORT TTY
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT TTY\n", argv[0]);
        return 2;
    }
    // The same pauses as the host's threads.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    const int tty = ::open(argv[2], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios raw{};
    if (tty < 0 || ::tcgetattr(tty, &raw) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    ::cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(tty, TCSANOW, &raw);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        std::perror("listen");
        return 1;
    }
    int client = -1;
    std::vector<char> chunk;
    for (;;) {
        ::usleep(1000);
        int queued = 0;
        if (::ioctl(tty, FIONREAD, &queued) != 0 || queued <= 0) {
            // The newest connection is the client (readiness probes come and go); taken while idle, so
            // a busy pass makes no call of its own for it.
            if (const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); accepted >= 0) {
                if (client >= 0)
                    ::close(client);
                client = accepted;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            }
            continue;
        }
        chunk.resize(static_cast<size_t>(queued));
        const ssize_t got = ::read(tty, chunk.data(), chunk.size());
        // One client that keeps up takes each chunk in one send.
        if (got > 0 && client >= 0)
            ::send(client, chunk.data(), static_cast<size_t>(got), MSG_NOSIGNAL);
    }
}
