/*
 * Wraps the POSIX calls the simulated unit needs: an owning descriptor, IPv4 text and address
 * conversion, setup of non-blocking TCP listeners and UDP sockets, and sending and receiving
 * single datagrams. The setup functions report failure as an invalid Fd plus text in the caller's
 * error string. receiveFrom can also report which local address a datagram was sent to, but only
 * on a socket that bindUdp set up with withDestination.
 */
#include "SimSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace SimSockets
{
namespace
{
std::string describe (const std::string& what, const std::string& address, int port)
{
    // Reads errno, so it must be called straight after the failing call, before anything else can
    // change errno.
    return what + " " + address + ":" + std::to_string (port) + ": " + std::strerror (errno);
}

// At least the largest IPv4 UDP payload (65507 bytes), so a single receive buffer holds any
// datagram.
constexpr size_t largestDatagram = 65536;
}   // namespace

Fd& Fd::operator= (Fd&& other) noexcept
{
    // Without this check, a self-move would close the descriptor in reset() and then store the -1
    // that release() returns.
    if (this != &other)
    {
        reset();
        fd = other.release();
    }
    return *this;
}

int Fd::release() noexcept
{
    const auto old = fd;
    fd = -1;
    return old;
}

void Fd::reset() noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

sockaddr_in makeAddress (const std::string& dotted, int port)
{
    sockaddr_in address {};
    // AF_UNSPEC marks a parse failure, which callers check; the port is only set when the text
    // parses.
    address.sin_family = AF_UNSPEC;
    if (::inet_pton (AF_INET, dotted.c_str(), &address.sin_addr) == 1)
    {
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<uint16_t> (port));
    }
    return address;
}

std::string dottedAddress (const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] {};
    ::inet_ntop (AF_INET, &address.sin_addr, text, sizeof (text));
    return text;
}

bool setNonBlocking (int fd)
{
    const auto flags = ::fcntl (fd, F_GETFL, 0);
    // Adds O_NONBLOCK by OR so the descriptor's other status flags are kept.
    return flags >= 0 && ::fcntl (fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

Fd listenTcp (const std::string& address, int port, std::string& error)
{
    const auto local = makeAddress (address, port);
    if (local.sin_family != AF_INET)
    {
        error = "not an IPv4 address: " + address;
        return {};
    }

    Fd fd (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    // SO_REUSEADDR lets a restarted unit bind again while old connections sit in TIME_WAIT.
    if (! fd.valid() || ::setsockopt (fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on)) != 0
        || ::bind (fd.get(), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0
        || ::listen (fd.get(), 64) != 0 || ! setNonBlocking (fd.get()))
    {
        // On any failure in the chain, fd closes the half-set-up socket when it goes out of scope,
        // and describe picks up errno from the call that failed.
        error = describe ("cannot listen on TCP", address, port);
        return {};
    }
    return fd;
}

Fd bindUdp (const std::string& address, int port, bool withDestination, std::string& error)
{
    const auto local = makeAddress (address, port);
    if (local.sin_family != AF_INET)
    {
        error = "not an IPv4 address: " + address;
        return {};
    }

    Fd fd (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    if (! fd.valid() || ::setsockopt (fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on)) != 0
        || (withDestination && ::setsockopt (fd.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof (on)) != 0)
        || ::bind (fd.get(), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0
        || ! setNonBlocking (fd.get()))
    {
        error = describe ("cannot bind UDP", address, port);
        return {};
    }
    return fd;
}

bool receiveFrom (int fd, Datagram& datagram)
{
    // Clears the previous datagram, so no stale sender or destination survives a failed or
    // header-less receive.
    datagram = {};
    datagram.data.resize (largestDatagram);

    iovec buffer { datagram.data.data(), datagram.data.size() };
    alignas (cmsghdr) char control[CMSG_SPACE (sizeof (in_pktinfo))] {};
    msghdr message {};
    message.msg_name = &datagram.sender;
    message.msg_namelen = sizeof (datagram.sender);
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof (control);

    // The socket is non-blocking: with nothing waiting this fails with EAGAIN and is reported as
    // false, just like an error.
    const auto received = ::recvmsg (fd, &message, 0);
    if (received < 0)
    {
        datagram.data.clear();
        return false;
    }

    datagram.data.resize (static_cast<size_t> (received));
    // MSG_TRUNC means the datagram was larger than the buffer and its tail was dropped.
    datagram.truncated = (message.msg_flags & MSG_TRUNC) != 0;
    for (auto* header = CMSG_FIRSTHDR (&message); header != nullptr; header = CMSG_NXTHDR (&message, header))
    {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO)
        {
            in_pktinfo info {};
            // Copied out because CMSG_DATA need not be aligned for in_pktinfo.
            std::memcpy (&info, CMSG_DATA (header), sizeof (info));
            sockaddr_in destination {};
            destination.sin_addr = info.ipi_addr;
            // ipi_addr is the destination address from the packet's header; without IP_PKTINFO no
            // such header arrives, so destination stays empty.
            datagram.destination = dottedAddress (destination);
        }
    }
    return true;
}

bool sendTo (int fd, const std::string& data, const sockaddr_in& target)
{
    const auto sent =
        ::sendto (fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*> (&target), sizeof (target));
    // A short send counts as failure.
    return sent == static_cast<ssize_t> (data.size());
}
}   // namespace SimSockets
