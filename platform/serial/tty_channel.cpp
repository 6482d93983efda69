#include "serial/tty_channel.h"

#include <fw/last_error.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace fw::serial {

namespace {

// Several errno values fold into one Windows code. EWOULDBLOCK counts as access denied; Read and
// Write filter out EAGAIN, the same value on Linux, before they get here.
DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
        return ERROR_ACCESS_DENIED;
    case EIO:
    case EPIPE:
        return ERROR_DEVICE_NOT_CONNECTED;
    case EINVAL:
    case ENOTTY:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The constant false lets callers fail in one return statement; Read and Write follow it with a
// comma and -1.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

bool FailErrno() {
    return Fail(ErrorFromErrno(errno));
}

// Why a node did not open, where the error code alone would say it vaguely.
void FailOpen(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        fw_SetLastErrorText(ErrorFromErrno(error), "permission denied");
        break;
    case EBUSY:
        fw_SetLastErrorText(ErrorFromErrno(error), kInUse);
        break;
    case ENODEV:
    case ENXIO:
        fw_SetLastErrorText(ErrorFromErrno(error), "no such device");
        break;
    default:
        Fail(ErrorFromErrno(error));
    }
}

// Termios wants its own constants, so only exact table entries pass: 9600 gives B9600, while 14400
// has no entry, leaves `speed` unset and makes ApplyState refuse the DCB.
bool SpeedOf(DWORD baud, speed_t& speed) {
    static const struct {
        DWORD baud;
        speed_t speed;
    } kSpeeds[] = {{50, B50},           {75, B75},           {110, B110},         {134, B134},
                   {150, B150},         {200, B200},         {300, B300},         {600, B600},
                   {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
                   {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
                   {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
                   {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
                   {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
                   {3500000, B3500000}, {4000000, B4000000}};
    for (const auto& entry : kSpeeds)
        if (entry.baud == baud) {
            speed = entry.speed;
            return true;
        }
    return false;
}

} // namespace

std::unique_ptr<Channel> TtyChannel::Open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FailOpen(errno);
        return nullptr;
    }
    // TIOCEXCL does not stop root, so exclusivity is a lock on the node.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fw_SetLastErrorText(ERROR_ACCESS_DENIED, kInUse);
        return nullptr;
    }
    termios raw{};
    if (::tcgetattr(fd, &raw) == 0) {
        ::cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL | CREAD;
        raw.c_cc[VMIN] = 1; // with O_NONBLOCK: EAGAIN when empty, 0 only on hang-up
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int idleEndFd = wakeFd < 0 ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (idleEndFd < 0) {
        FailErrno();
        if (wakeFd >= 0)
            ::close(wakeFd);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<Channel>(new TtyChannel(fd, wakeFd, idleEndFd));
}

TtyChannel::~TtyChannel() {
    ::close(fd_);
    ::close(wakeFd_);
    ::close(idleEndFd_);
}

bool TtyChannel::ApplyState(const DCB& dcb) {
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return FailErrno();
    speed_t speed;
    if (!SpeedOf(dcb.BaudRate, speed)) {
        fw_SetLastErrorText(ERROR_INVALID_PARAMETER,
                            "the port does not take " + std::to_string(dcb.BaudRate) + " baud");
        return false;
    }
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);

    t.c_cflag &= ~CSIZE;
    switch (dcb.ByteSize) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    case 8:
        t.c_cflag |= CS8;
        break;
    default:
        fw_SetLastErrorText(ERROR_INVALID_PARAMETER,
                            "the port does not take " + std::to_string(dcb.ByteSize) + " data bits");
        return false;
    }
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (dcb.Parity) {
    case NOPARITY:
        break;
    case ODDPARITY:
        t.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        t.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case SPACEPARITY:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (dcb.fParity)
        t.c_iflag |= INPCK;
    switch (dcb.StopBits) {
    case ONESTOPBIT:
        t.c_cflag &= ~CSTOPB;
        break;
    case ONE5STOPBITS:
    case TWOSTOPBITS:
        t.c_cflag |= CSTOPB;
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
    if (dcb.fOutX)
        t.c_iflag |= IXON;
    if (dcb.fInX)
        t.c_iflag |= IXOFF;
    if (dcb.XonChar)
        t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    if (dcb.XoffChar)
        t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0)
        return FailErrno();

    // Lines that a pseudo-terminal has not are not this call's failure.
    SetModemBits(TIOCM_DTR, dcb.fDtrControl != DTR_CONTROL_DISABLE);
    SetModemBits(TIOCM_RTS, dcb.fRtsControl != RTS_CONTROL_DISABLE);
    return true;
}

// TIOCMBIS and TIOCMBIC touch just the named bits, so changing RTS leaves DTR alone.
bool TtyChannel::SetModemBits(int bits, bool on) {
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        return FailErrno();
    return true;
}

bool TtyChannel::Escape(DWORD function) {
    switch (function) {
    case SETRTS:
        return SetModemBits(TIOCM_RTS, true);
    case CLRRTS:
        return SetModemBits(TIOCM_RTS, false);
    case SETDTR:
        return SetModemBits(TIOCM_DTR, true);
    case CLRDTR:
        return SetModemBits(TIOCM_DTR, false);
    // The break condition has no timer: it lasts until CLRBREAK.
    case SETBREAK:
        return ::ioctl(fd_, TIOCSBRK) == 0 || FailErrno();
    case CLRBREAK:
        return ::ioctl(fd_, TIOCCBRK) == 0 || FailErrno();
    case SETXOFF:
        return ::tcflow(fd_, TCOOFF) == 0 || FailErrno();
    case SETXON:
        return ::tcflow(fd_, TCOON) == 0 || FailErrno();
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
}

bool TtyChannel::ModemStatus(DWORD& status) {
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0)
        return FailErrno();
    status = ((bits & TIOCM_CTS) ? MS_CTS_ON : 0) | ((bits & TIOCM_DSR) ? MS_DSR_ON : 0) |
             ((bits & TIOCM_RI) ? MS_RING_ON : 0) | ((bits & TIOCM_CD) ? MS_RLSD_ON : 0);
    return true;
}

bool TtyChannel::Queues(DWORD& input, DWORD& output) {
    output = QueuedOutput();
    int queued = 0;
    // While input flows the count alone is asked; a hang-up shows once the queue is empty.
    if (inputSeen_.load(std::memory_order_relaxed)) {
        if (::ioctl(fd_, FIONREAD, &queued) != 0)
            return FailErrno();
        if (queued > 0) {
            input = static_cast<DWORD>(queued);
            return true;
        }
    }
    // The poll answers both "anything queued?" and "hung up?"; the count is asked only when it can
    // be above 0.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        p.revents = POLLIN; // no answer: ask for the count
    if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) && ::ioctl(fd_, FIONREAD, &queued) != 0)
        return FailErrno();
    // A hung-up device (the far end of a pseudo-terminal closed, an adapter pulled) fails once its
    // last bytes are read.
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && queued <= 0)
        return Fail(ERROR_DEVICE_NOT_CONNECTED);
    inputSeen_.store(queued > 0, std::memory_order_relaxed);
    input = static_cast<DWORD>(queued > 0 ? queued : 0);
    return true;
}

DWORD TtyChannel::QueuedOutput() {
    // Only writes fill the output queue: once it was seen empty, it stays empty until the next write.
    if (!outputMayWait_.load() || !outputMayWait_.exchange(false))
        return 0;
    // The flag was cleared before this question, so a Write landing in between sets it again and
    // is not lost. A count above 0 arms it once more; at 0 later calls skip the ioctl.
    int pending = 0;
    if (::ioctl(fd_, TIOCOUTQ, &pending) != 0 || pending <= 0)
        return 0;
    outputMayWait_.store(true);
    return static_cast<DWORD>(pending);
}

// The abort flags act like the clear flags: PURGE_RXCLEAR with PURGE_TXABORT flushes both queues.
bool TtyChannel::Purge(DWORD flags) {
    bool in = flags & (PURGE_RXCLEAR | PURGE_RXABORT);
    bool out = flags & (PURGE_TXCLEAR | PURGE_TXABORT);
    if (!in && !out)
        return true;
    return ::tcflush(fd_, in && out ? TCIOFLUSH : (in ? TCIFLUSH : TCOFLUSH)) == 0 || FailErrno();
}

long TtyChannel::Read(void* buffer, std::size_t length) {
    ssize_t n = ::read(fd_, buffer, length);
    if (n > 0)
        return static_cast<long>(n);
    // With VMIN at 1 an empty queue gives EAGAIN, so 0 bytes means a hang-up, unless 0 were asked
    // for.
    if (n == 0 && length > 0)
        return Fail(ERROR_DEVICE_NOT_CONNECTED), -1;
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    if (n < 0)
        return FailErrno(), -1;
    return 0;
}

// May take only part of the data; the caller must offer the rest again from the returned count on.
long TtyChannel::Write(const void* data, std::size_t length) {
    ssize_t n = ::write(fd_, data, length);
    if (n > 0)
        outputMayWait_.store(true); // after the write, so a query that saw it empty asks again
    if (n >= 0)
        return static_cast<long>(n);
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    return FailErrno(), -1;
}

// Readiness, time-out, cancel and a signal all look alike to the caller, who must retry the
// transfer to find out. A negative time waits without limit.
void TtyChannel::WaitFor(short events, int milliseconds) {
    pollfd p[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(p, 2, milliseconds);
}

void TtyChannel::WaitReadable(int milliseconds) {
    WaitFor(POLLIN, milliseconds);
}
void TtyChannel::WaitWritable(int milliseconds) {
    WaitFor(POLLOUT, milliseconds);
}

// Returns after at most 10 ms, so the caller must loop and compare the status itself: -1 and 500
// both wait 10, while 3 waits 3.
void TtyChannel::WaitModemChange(int milliseconds) {
    // Terminals signal modem changes only to a blocking TIOCMIWAIT, which nothing can wake: sample.
    constexpr int kSampleMs = 10;
    pollfd p{wakeFd_, POLLIN, 0};
    ::poll(&p, 1, milliseconds < 0 || milliseconds > kSampleMs ? kSampleMs : milliseconds);
}

void TtyChannel::WaitIdle() {
    // A hang-up reports POLLHUP whatever was asked.
    pollfd p[3] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {idleEndFd_, POLLIN, 0}};
    ::poll(p, 3, -1);
}

void TtyChannel::EndIdleWaits() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(idleEndFd_, &one, sizeof one);
}

void TtyChannel::Cancel() {
    if (cancelled_.exchange(true))
        return;
    // An eventfd takes writes of exactly 8 bytes, hence the type.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    // The descriptor lives on until its last user returns; the claim goes now, so the port can reopen.
    ::flock(fd_, LOCK_UN);
}

} // namespace fw::serial
