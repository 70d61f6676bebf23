/*
 * Gives the link one socket type and one interface list over both Windows Sockets and POSIX. Each
 * Socket is non-blocking once constructed. Connect, send and receive each make a non-blocking
 * attempt and, when it would block, call waitFor. waitFor polls in slices so that a stop callback
 * is asked between slices and a deadline bounds the whole wait. Each failure is copied into
 * errorNumber by noteError right after the failing call, before later calls can overwrite errno or
 * WSAGetLastError.
 */
#include "PlatformNetwork.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <winsock2.h>
 #include <ws2tcpip.h>

// After winsock2.h, which it needs first.
 #include <iphlpapi.h>
 #pragma comment(lib, "ws2_32.lib")
 #pragma comment(lib, "iphlpapi.lib")
#else
 #include <arpa/inet.h>
 #include <cerrno>
 #include <fcntl.h>
 #include <ifaddrs.h>
 #include <net/if.h>
 #include <netinet/in.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

#if defined(_WIN32)
using NativeSocket = SOCKET;
using SocketLength = int;
using IoLength = int;
// Windows Sockets raise no SIGPIPE, so send and sendTo pass no extra flag.
constexpr int noSignal = 0;

int lastSocketError()
{
    return WSAGetLastError();
}
bool wouldBlock (int error)
{
    return error == WSAEWOULDBLOCK;
}
bool connectPending (int error)
{
    // A non-blocking connect on Windows reports WSAEWOULDBLOCK where POSIX reports EINPROGRESS.
    return error == WSAEWOULDBLOCK;
}
bool interrupted (int error)
{
    return error == WSAEINTR;
}
void closeNative (NativeSocket s)
{
    ::closesocket (s);
}
#else
using NativeSocket = int;
using SocketLength = socklen_t;
using IoLength = size_t;
 #if defined(MSG_NOSIGNAL)
// A per-call flag: a send to a reset peer fails with an error instead of raising SIGPIPE.
constexpr int noSignal = MSG_NOSIGNAL;
 #else
constexpr int noSignal = 0;   // SO_NOSIGPIPE is set on the socket instead
 #endif

int lastSocketError()
{
    return errno;
}
bool wouldBlock (int error)
{
    // EAGAIN and EWOULDBLOCK may or may not be the same value, so both are checked.
    return error == EAGAIN || error == EWOULDBLOCK;
}
bool connectPending (int error)
{
    return error == EINPROGRESS;
}
bool interrupted (int error)
{
    return error == EINTR;
}
void closeNative (NativeSocket s)
{
    ::close (s);
}
#endif

// The handle is kept as std::intptr_t so one field type can hold either a SOCKET or an int
// descriptor.
NativeSocket native (std::intptr_t handle)
{
    return (NativeSocket) handle;
}

// The port is cut to 16 bits and both fields are put into network order; for example 0x7F000001
// becomes the bytes 127, 0, 0, 1.
sockaddr_in socketAddress (std::uint32_t address, int port)
{
    sockaddr_in result {};
    result.sin_family = AF_INET;
    result.sin_port = htons ((std::uint16_t) port);
    result.sin_addr.s_addr = htonl (address);
    return result;
}

// Rounded up: a wait cut to whole milliseconds downwards would poll with no timeout for the
// last fraction of one, spinning until the deadline.
int millisecondsUntil (Clock::time_point deadline)
{
    // For example 2.3 ms left waits 3 ms; a deadline already past gives a negative count, clamped
    // to 0 so the poll returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds> (deadline - Clock::now()).count();
    return (int) std::max<long long> (0, left);
}

// One wait of at most sliceMs: 1 ready, 0 nothing yet, -1 failed.
int pollOnce (NativeSocket s, bool forWriting, int sliceMs)
{
#if defined(_WIN32)
    fd_set readable, writable, failed;
    FD_ZERO (&readable);
    FD_ZERO (&writable);
    FD_ZERO (&failed);
    FD_SET (s, forWriting ? &writable : &readable);
    FD_SET (s, &failed);   // a refused connect shows here, not as writable
    // The slice is split into seconds and microseconds: 1250 ms becomes 1 s and 250000 µs.
    timeval slice { sliceMs / 1000, (sliceMs % 1000) * 1000 };
    const int result = ::select (0, &readable, &writable, &failed, &slice);
    if (result < 0)
        return interrupted (lastSocketError()) ? 0 : -1;
    if (result == 0)
        return 0;
    // The failed set means failure only while waiting for a connect; a reader gets 1 so that the
    // following recv reports the error itself.
    return FD_ISSET (s, &failed) && forWriting ? -1 : 1;
#else
    pollfd entry { s, (short) (forWriting ? POLLOUT : POLLIN), 0 };
    // poll reports an error or hang-up in revents even though only POLLIN or POLLOUT was asked
    // for.
    const int result = ::poll (&entry, 1, sliceMs);
    if (result < 0)
        return interrupted (lastSocketError()) ? 0 : -1;
    if (result == 0)
        return 0;
    if (forWriting && (entry.revents & POLLOUT) == 0)
        return -1;   // an error or hang-up without the connection being made
    return 1;
#endif
}

// Returns the socket's own pending error; when getsockopt itself fails, that call's error is
// returned instead.
int pendingError (NativeSocket s)
{
    int error = 0;
    SocketLength length = sizeof (error);
    if (::getsockopt (s, SOL_SOCKET, SO_ERROR, (char*) &error, &length) != 0)
        return lastSocketError();
    return error;
}
}   // namespace

//==============================================================================
bool PlatformNetwork::startup()
{
#if defined(_WIN32)
    // call_once starts the library once even when several threads call first at the same time. A
    // failed start is remembered and never retried.
    static std::once_flag once;
    static bool started = false;
    std::call_once (once,
                    []
                    {
                        WSADATA data;
                        started = ::WSAStartup (MAKEWORD (2, 2), &data) == 0;
                    });
    return started;
#else
    return true;
#endif
}

std::optional<std::uint32_t> PlatformNetwork::parseIPv4 (const std::string& dotted)
{
    std::uint32_t address = 0;
    size_t i = 0;
    for (int octet = 0; octet < 4; ++octet)
    {
        if (octet > 0)
        {
            if (i >= dotted.size() || dotted[i] != '.')
                return std::nullopt;
            ++i;
        }

        unsigned value = 0;
        size_t digits = 0;
        // The loop stops after four digits, so "1000" or "0001" is caught as too long and the
        // value cannot overflow. Up to three digits with leading zeros are taken, so "010" reads
        // as 10.
        for (; i < dotted.size() && dotted[i] >= '0' && dotted[i] <= '9' && digits < 4; ++i, ++digits)
            value = value * 10 + (unsigned) (dotted[i] - '0');
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    if (i != dotted.size())
        return std::nullopt;
    return address;
}

std::string PlatformNetwork::formatIPv4 (std::uint32_t address)
{
    // Undoes parseIPv4: highest byte first, with no leading zeros.
    return std::to_string ((address >> 24) & 0xff) + "." + std::to_string ((address >> 16) & 0xff) + "."
           + std::to_string ((address >> 8) & 0xff) + "." + std::to_string (address & 0xff);
}

//==============================================================================
PlatformNetwork::Socket::Socket (Kind kind)
{
    const int type = kind == Kind::tcp ? SOCK_STREAM : SOCK_DGRAM;
    const int protocol = kind == Kind::tcp ? IPPROTO_TCP : IPPROTO_UDP;
#if defined(_WIN32)
    const NativeSocket s = ::socket (AF_INET, type, protocol);
    // Sockets here are created blocking and switched by setBlocking below.
    constexpr bool createdNonBlocking = false;
    if (s == INVALID_SOCKET)
    {
        noteError();
        return;
    }
#else
 #if defined(SOCK_CLOEXEC) && defined(SOCK_NONBLOCK)
    // Not inherited by the host's children, and non-blocking from the start: a linked
    // instance opens its status port some 25 times a second.
    const NativeSocket s = ::socket (AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    constexpr bool createdNonBlocking = true;
 #else
    const NativeSocket s = ::socket (AF_INET, type, protocol);
    constexpr bool createdNonBlocking = false;
 #endif
    if (s < 0)
    {
        noteError();
        return;
    }
 #if defined(SO_NOSIGPIPE)
    const int on = 1;
    ::setsockopt (s, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof (on));
 #endif
#endif
    // The handle is stored before setBlocking because setBlocking refuses a socket that is not
    // open.
    handle = (std::intptr_t) s;
    // A socket that cannot be made non-blocking is closed. A constructed socket is therefore
    // either open and non-blocking, or closed with its error in lastError.
    if (! createdNonBlocking && ! setBlocking (false))
        close();
}

PlatformNetwork::Socket::~Socket()
{
    close();
}

// The source is left invalid, so its destructor closes nothing. The last error travels with the
// handle.
PlatformNetwork::Socket::Socket (Socket&& other) noexcept
    : handle (std::exchange (other.handle, invalidHandle)),
      errorNumber (other.errorNumber)
{
}

PlatformNetwork::Socket& PlatformNetwork::Socket::operator= (Socket&& other) noexcept
{
    // Guards self-move: closing first would otherwise drop the socket's own handle.
    if (this != &other)
    {
        close();
        handle = std::exchange (other.handle, invalidHandle);
        errorNumber = other.errorNumber;
    }
    return *this;
}

void PlatformNetwork::Socket::close() noexcept
{
    // The handle is marked invalid before the native close, so a second close or the destructor
    // does nothing.
    if (isOpen())
        closeNative (native (std::exchange (handle, invalidHandle)));
}

void PlatformNetwork::Socket::noteError() noexcept
{
    errorNumber = lastSocketError();
}

bool PlatformNetwork::Socket::setBlocking (bool shouldBlock)
{
    if (! isOpen())
        return false;
#if defined(_WIN32)
    u_long nonBlocking = shouldBlock ? 0 : 1;
    const bool switched = ::ioctlsocket (native (handle), FIONBIO, &nonBlocking) == 0;
#else
    // The flags are read, changed and written back, so only O_NONBLOCK changes.
    const int flags = ::fcntl (native (handle), F_GETFL, 0);
    const bool switched =
        flags != -1
        && ::fcntl (native (handle), F_SETFL, shouldBlock ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
#endif
    if (! switched)
        noteError();
    return switched;
}

PlatformNetwork::Wait PlatformNetwork::Socket::waitFor (bool forWriting, int timeoutMs, const StopRequested& stop)
{
    if (! isOpen())
        return Wait::failed;

    // A negative time-out counts as zero, which still allows one poll that does not wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    for (;;)
    {
        // Without a stop to ask, slices would only wake the thread for nothing.
        const auto left = millisecondsUntil (deadline);
        // With a stop, 50 ms is waited as slices of 20, 20 and 10 ms; without one it is a single
        // wait.
        const int result = pollOnce (native (handle), forWriting, stop ? std::min (waitSliceMs, left) : left);
        if (result != 0)
        {
            // A connect that ends refused or unreachable still makes the socket "writable".
            if (forWriting)
                if (const int error = pendingError (native (handle)); error != 0)
                {
                    errorNumber = error;
                    return Wait::failed;
                }
            if (result < 0)
            {
                noteError();
                return Wait::failed;
            }
            return Wait::ready;
        }
        // The stop is asked only after an empty slice, and the deadline after that, so even a zero
        // time-out polls once.
        if (stop && stop())
            return Wait::stopped;
        if (Clock::now() >= deadline)
            return Wait::timedOut;
    }
}

PlatformNetwork::Socket::Connect PlatformNetwork::Socket::startConnect (std::uint32_t address, int port)
{
    if (! isOpen())
        return Connect::failed;

    const auto target = socketAddress (address, port);
    // A non-blocking connect usually reports pending; it can also complete at once, for example to
    // a local peer.
    if (::connect (native (handle), (const sockaddr*) &target, sizeof (target)) == 0)
        return Connect::connected;

    noteError();
    // noteError comes first, so a pending connect also leaves its would-block code in lastError.
    return connectPending (errorNumber) ? Connect::inProgress : Connect::failed;
}

PlatformNetwork::Wait PlatformNetwork::Socket::waitUntilConnected (int timeoutMs, const StopRequested& stop)
{
    return waitFor (true, timeoutMs, stop);
}

bool PlatformNetwork::Socket::connect (std::uint32_t address, int port, int timeoutMs, const StopRequested& stop)
{
    switch (startConnect (address, port))
    {
        case Connect::connected: return true;
        // A stop, a time-out or a refusal during the wait all give false; lastError tells which
        // failure occurred.
        case Connect::inProgress: return waitUntilConnected (timeoutMs, stop) == Wait::ready;
        case Connect::failed: break;
    }
    return false;
}

PlatformNetwork::Wait PlatformNetwork::Socket::waitReadable (int timeoutMs, const StopRequested& stop)
{
    return waitFor (false, timeoutMs, stop);
}

int PlatformNetwork::Socket::send (const char* data, int length, int timeoutMs, const StopRequested& stop)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    while (isOpen())
    {
        // May pass fewer bytes than length; the count is returned and the caller sends the rest.
        const auto sent = ::send (native (handle), data, (IoLength) length, noSignal);
        if (sent >= 0)
            return (int) sent;

        noteError();
        // An interrupted call is retried at once, without waiting.
        if (interrupted (errorNumber))
            continue;
        // When the buffer is full, it waits for room within what is left of the same deadline,
        // then tries again. Any other error, or a wait that does not end ready, gives -1.
        if (! wouldBlock (errorNumber) || waitFor (true, millisecondsUntil (deadline), stop) != Wait::ready)
            return -1;
    }
    return -1;
}

int PlatformNetwork::Socket::receive (char* buffer, int size, int timeoutMs, const StopRequested& stop)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    // Waits before each recv; a would-block after a ready wait loops back to wait within the same
    // deadline. A recv of 0 (peer closed) is returned as 0.
    while (waitFor (false, millisecondsUntil (deadline), stop) == Wait::ready)
    {
        const auto received = ::recv (native (handle), buffer, (IoLength) size, 0);
        if (received >= 0)
            return (int) received;

        noteError();
        if (! wouldBlock (errorNumber) && ! interrupted (errorNumber))
            return -1;
    }
    return -1;
}

//==============================================================================
bool PlatformNetwork::Socket::enableBroadcast()
{
    const int on = 1;
    if (isOpen() && ::setsockopt (native (handle), SOL_SOCKET, SO_BROADCAST, (const char*) &on, sizeof (on)) == 0)
        return true;
    noteError();
    return false;
}

bool PlatformNetwork::Socket::bindToPort (int port)
{
    // Binds to every local address. Port 0 lets the system pick a free one.
    const auto local = socketAddress (INADDR_ANY, port);
    if (isOpen() && ::bind (native (handle), (const sockaddr*) &local, sizeof (local)) == 0)
        return true;
    noteError();
    return false;
}

bool PlatformNetwork::Socket::sendTo (std::uint32_t address, int port, const char* data, int length)
{
    const auto target = socketAddress (address, port);
    // Succeeds only when the whole datagram was passed; a shorter count counts as failure.
    if (isOpen()
        && ::sendto (native (handle), data, (IoLength) length, noSignal, (const sockaddr*) &target, sizeof (target))
               == length)
        return true;
    noteError();
    return false;
}

int PlatformNetwork::Socket::receiveFrom (char* buffer, int size, std::uint32_t& sender)
{
    if (! isOpen())
        return -1;

    sockaddr_in from {};
#if defined(_WIN32)
    int fromLength = sizeof (from);
    const int received = ::recvfrom (native (handle), buffer, size, 0, (sockaddr*) &from, &fromLength);
    if (received == SOCKET_ERROR)
    {
        noteError();
        // WSAEMSGSIZE means the datagram was cut to size bytes. size + 1 marks it as larger; the
        // true length is not known here.
        if (errorNumber != WSAEMSGSIZE)
            return -1;
        sender = ntohl (from.sin_addr.s_addr);
        return size + 1;   // Windows Sockets reports a cut datagram as an error
    }
#else
    // Linux cuts a datagram to the buffer without a word unless asked.
    iovec region { buffer, (size_t) size };
    msghdr message {};
    message.msg_name = &from;
    message.msg_namelen = sizeof (from);
    message.msg_iov = &region;
    message.msg_iovlen = 1;
    // recvmsg is used so that msg_flags can report a cut datagram.
    const auto received = ::recvmsg (native (handle), &message, 0);
    if (received < 0)
    {
        noteError();
        return -1;
    }
    // MSG_TRUNC means the datagram was longer than the buffer; as on Windows, size + 1 is returned
    // rather than the copied count.
    if ((message.msg_flags & MSG_TRUNC) != 0)
    {
        sender = ntohl (from.sin_addr.s_addr);
        return size + 1;
    }
#endif
    sender = ntohl (from.sin_addr.s_addr);
    return (int) received;
}

//==============================================================================
std::vector<PlatformNetwork::Ipv4Interface> PlatformNetwork::listIpv4Interfaces()
{
    std::vector<Ipv4Interface> interfaces;
#if defined(_WIN32)
    // Rows without an adapter (the loopback address among them) are no way out.
    constexpr int attempts = 5;

    // Starts with room for the header only. Each ERROR_INSUFFICIENT_BUFFER writes the needed size
    // into tableSize, and up to five tries follow a table that grows between calls.
    std::vector<unsigned char> table (sizeof (MIB_IPADDRTABLE));
    ULONG tableSize = (ULONG) table.size();
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < attempts && result == ERROR_INSUFFICIENT_BUFFER; ++attempt)
    {
        // Taking the larger size keeps the buffer from ever shrinking.
        table.resize (std::max<size_t> (tableSize, table.size()));
        result = ::GetIpAddrTable ((PMIB_IPADDRTABLE) table.data(), &tableSize, FALSE);
    }
    if (result != NO_ERROR)
        return interfaces;

    std::vector<unsigned char> adapters (sizeof (IP_ADAPTER_INFO));
    ULONG adaptersSize = (ULONG) adapters.size();
    result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < attempts && result == ERROR_BUFFER_OVERFLOW; ++attempt)
    {
        adapters.resize (std::max<size_t> (adaptersSize, adapters.size()));
        result = ::GetAdaptersInfo ((PIP_ADAPTER_INFO) adapters.data(), &adaptersSize);
    }
    // When the adapters cannot be listed, no row finds an adapter and the result is empty.
    const auto* firstAdapter = result == NO_ERROR ? (const IP_ADAPTER_INFO*) adapters.data() : nullptr;

    const auto* rows = (const MIB_IPADDRTABLE*) table.data();
    for (DWORD r = 0; r < rows->dwNumEntries; ++r)
    {
        const auto& row = rows->table[r];
        // dwAddr is in network order; the netmask is converted the same way below.
        const std::uint32_t address = ntohl (row.dwAddr);

        bool hasAdapter = false;
        for (auto* adapter = firstAdapter; adapter != nullptr && ! hasAdapter; adapter = adapter->Next)
            for (auto* entry = &adapter->IpAddressList; entry != nullptr && ! hasAdapter; entry = entry->Next)
                hasAdapter = parseIPv4 (entry->IpAddress.String) == address;

        if (hasAdapter)
            interfaces.push_back ({ address, ntohl (row.dwMask), row.dwBCastAddr != 0 });
    }
#else
    ifaddrs* list = nullptr;
    // If the list cannot be read, the result is empty.
    if (::getifaddrs (&list) != 0)
        return interfaces;

    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // Only IPv4 entries are kept. An interface with several IPv4 addresses appears once per
        // address.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;

        const auto address = ntohl (((const sockaddr_in*) entry->ifa_addr)->sin_addr.s_addr);
        // A missing netmask is treated as all ones, a network of this host alone.
        const auto mask = entry->ifa_netmask != nullptr
                              ? ntohl (((const sockaddr_in*) entry->ifa_netmask)->sin_addr.s_addr)
                              : 0xffffffffu;
        interfaces.push_back ({ address, mask, (entry->ifa_flags & IFF_BROADCAST) != 0 });
    }
    ::freeifaddrs (list);
#endif
    return interfaces;
}
