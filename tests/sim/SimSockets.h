#pragma once

#include <netinet/in.h>

#include <string>

// Thin POSIX helpers for the simulated unit. JUCE's sockets cannot bind a second socket to a
// port with SO_REUSEADDR on a chosen address, report a datagram's destination address, or be
// polled together in one loop, all of which the unit needs.
namespace SimSockets
{
// How long one wait of a server loop lasts: its stop flag is looked at this often.
constexpr int pollSliceMs = 20;

// Owns one descriptor and closes it when it goes.
class Fd
{
public:
    Fd() = default;
    explicit Fd (int descriptor) noexcept : fd (descriptor) {}
    ~Fd() { reset(); }
    Fd (Fd&& other) noexcept : fd (other.release()) {}
    Fd& operator= (Fd&& other) noexcept;
    Fd (const Fd&) = delete;
    Fd& operator= (const Fd&) = delete;

    int get() const noexcept { return fd; }
    bool valid() const noexcept { return fd >= 0; }
    int release() noexcept;
    void reset() noexcept;

private:
    int fd = -1;
};

// sin_family stays AF_UNSPEC when the text is no dotted IPv4 address.
sockaddr_in makeAddress (const std::string& dotted, int port);
std::string dottedAddress (const sockaddr_in& address);

bool setNonBlocking (int fd);

// Non-blocking listener on address:port; error text in `error` on failure.
Fd listenTcp (const std::string& address, int port, std::string& error);

// Non-blocking UDP socket with SO_REUSEADDR bound to address:port (address "0.0.0.0"
// for any). withDestination turns on IP_PKTINFO so receiveFrom can report it.
Fd bindUdp (const std::string& address, int port, bool withDestination, std::string& error);

struct Datagram
{
    std::string data;
    sockaddr_in sender {};
    std::string destination;   // only with IP_PKTINFO; empty otherwise
    bool truncated = false;
};

// One datagram if one is waiting; false when none is (or on error).
bool receiveFrom (int fd, Datagram& datagram);

bool sendTo (int fd, const std::string& data, const sockaddr_in& target);
}   // namespace SimSockets
