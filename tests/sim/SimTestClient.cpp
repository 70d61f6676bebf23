/*
 * Drives a simulated unit with plain sockets from the plug-in's side address. Every TCP socket is
 * bound to hostAddress, connected without blocking to port 80 and sent one GET in a fixed form
 * with Connection: close. get then reads in 20 ms poll slices until close, reset or its deadline.
 * OpenConnection keeps one socket across calls, and open must come first because sendRequest uses
 * the stored address as Host. Udp polls a datagram socket that may send broadcasts.
 */
#include "SimTestClient.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace SimTestClient
{
namespace
{
using Clock = std::chrono::steady_clock;
constexpr int httpPort = 80;

// Clamped at 0 so poll never gets a negative timeout, which would make it wait without end.
int remainingMs (Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    return left > 0 ? static_cast<int> (left) : 0;
}

// Non-blocking connect from the host address, bounded by limit.
SimSockets::Fd connectTo (const std::string& address, std::chrono::milliseconds limit, int& error)
{
    error = 0;
    SimSockets::Fd fd (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // Port 0 lets the kernel choose the local port; binding fixes the source address the unit sees
    // as its client.
    const auto local = SimSockets::makeAddress (hostAddress, 0);
    const auto remote = SimSockets::makeAddress (address, httpPort);
    if (! fd.valid() || ::bind (fd.get(), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0)
    {
        error = errno;
        return {};
    }
    if (::connect (fd.get(), reinterpret_cast<const sockaddr*> (&remote), sizeof (remote)) == 0)
        return fd;
    if (errno != EINPROGRESS)
    {
        error = errno;
        return {};
    }
    pollfd polled { fd.get(), POLLOUT, 0 };
    // A timeout and a poll error are both reported as ETIMEDOUT.
    if (::poll (&polled, 1, static_cast<int> (limit.count())) <= 0)
    {
        error = ETIMEDOUT;
        return {};
    }
    // SO_ERROR holds the outcome of the pending connect, e.g. ECONNREFUSED when nothing listens,
    // and is written straight into error.
    socklen_t length = sizeof (error);
    ::getsockopt (fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0 ? std::move (fd) : SimSockets::Fd {};
}

std::string requestText (const std::string& address, const std::string& path)
{
    // Tests compare the raw request the unit records byte for byte, so this exact spelling
    // matters, including "Host:" without a space.
    return "GET " + path + " HTTP/1.1\r\nHost:" + address + "\r\nContent-Length:0\r\nConnection: close\r\n\r\n";
}

bool sendAll (int fd, const std::string& data)
{
    // MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE; a short send
    // counts as failure and is not retried.
    return ::send (fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t> (data.size());
}
}   // namespace

HttpResult get (const std::string& address, const std::string& path, std::chrono::milliseconds limit)
{
    HttpResult result;
    // Taken before connecting, so connect time comes out of the same limit as reading.
    const auto deadline = Clock::now() + limit;
    auto fd = connectTo (address, limit, result.connectError);
    result.connected = fd.valid();
    if (! result.connected || ! sendAll (fd.get(), requestText (address, path)))
        return result;

    while (remainingMs (deadline) > 0)
    {
        pollfd polled { fd.get(), POLLIN, 0 };
        if (::poll (&polled, 1, std::min (remainingMs (deadline), 20)) <= 0)
            continue;
        char buffer[65536];
        const auto received = ::recv (fd.get(), buffer, sizeof (buffer), 0);
        if (received > 0)
        {
            result.reply.append (buffer, static_cast<size_t> (received));
            continue;
        }
        // 0 means an orderly FIN; recv errors other than ECONNRESET end the loop with neither flag
        // set.
        if (received == 0)
            result.closedByUnit = true;
        else if (errno == ECONNRESET)
            result.reset = true;
        break;
    }
    return result;
}

bool OpenConnection::open (const std::string& address)
{
    int error = 0;
    target = address;
    fd = connectTo (address, std::chrono::milliseconds (1000), error);
    return fd.valid();
}

bool OpenConnection::sendRequest (const std::string& path)
{
    return fd.valid() && sendAll (fd.get(), requestText (target, path));
}

std::optional<std::string> OpenConnection::readFor (std::chrono::milliseconds limit)
{
    std::string received;
    const auto deadline = Clock::now() + limit;
    // unitClosed is never reset, so after a close every later call returns nullopt at once.
    while (fd.valid() && ! unitClosed && remainingMs (deadline) > 0)
    {
        pollfd polled { fd.get(), POLLIN, 0 };
        if (::poll (&polled, 1, std::min (remainingMs (deadline), 20)) <= 0)
            continue;
        char buffer[4096];
        const auto count = ::recv (fd.get(), buffer, sizeof (buffer), 0);
        if (count <= 0)
            unitClosed = true;
        else
            received.append (buffer, static_cast<size_t> (count));
    }
    // Bytes that came before the close are returned this once; silence on a connection that is
    // still open gives an empty string, not nullopt.
    if (unitClosed && received.empty())
        return std::nullopt;
    return received;
}

bool Udp::bind (const std::string& address, int port)
{
    std::string error;
    fd = SimSockets::bindUdp (address, port, false, error);
    const int on = 1;
    // SO_BROADCAST lets this socket send to a broadcast address such as 192.0.2.255.
    return fd.valid() && ::setsockopt (fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof (on)) == 0;
}

bool Udp::sendTo (const std::string& data, const std::string& address, int port)
{
    return fd.valid() && SimSockets::sendTo (fd.get(), data, SimSockets::makeAddress (address, port));
}

std::optional<SimSockets::Datagram> Udp::receive (std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (fd.valid() && remainingMs (deadline) > 0)
    {
        pollfd polled { fd.get(), POLLIN, 0 };
        if (::poll (&polled, 1, std::min (remainingMs (deadline), 20)) <= 0)
            continue;
        SimSockets::Datagram datagram;
        // A failed receive does not end the wait; polling goes on until the deadline.
        if (SimSockets::receiveFrom (fd.get(), datagram))
            return datagram;
    }
    return std::nullopt;
}

std::string body (const std::string& reply)
{
    const auto end = reply.find ("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr (end + 4);
}

bool contains (const std::string& text, const std::string& needle)
{
    return text.find (needle) != std::string::npos;
}
}   // namespace SimTestClient
