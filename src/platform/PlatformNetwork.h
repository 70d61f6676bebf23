#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The operating system's IPv4 sockets and network interfaces: the only code of the link that
// knows whether it runs on Windows Sockets or POSIX. JUCE's sockets do not fit here: they
// reuse UDP addresses on bind (two instances could both hold port 4028), cannot tell an
// oversized datagram from a full one, raise SIGPIPE on a peer's reset and wait in one go
// where a quit request has to end every wait.
//
// Addresses are IPv4 numbers in host byte order. Every wait is bounded by its time-out; one
// given a `stop` polls in slices of at most waitSliceMs and asks it between slices.
namespace PlatformNetwork
{
constexpr int waitSliceMs = 20;   // closing an instance waits for at most one slice of a worker
using StopRequested = std::function<bool()>;

// Starts the socket library (Windows Sockets 2.2, once per process); true elsewhere.
bool startup();

// Exactly four decimal octets of 0 to 255 joined by dots, nothing around them.
std::optional<std::uint32_t> parseIPv4 (const std::string& dotted);
std::string formatIPv4 (std::uint32_t address);

enum class Wait
{
    ready,
    timedOut,
    stopped,
    failed
};

// One socket, closed by its destructor. Not thread-safe: one socket, one thread.
class Socket
{
public:
    enum class Kind
    {
        tcp,
        udp
    };

    Socket() = default;
    explicit Socket (Kind kind);   // non-blocking; isOpen() tells whether it was created
    ~Socket();

    Socket (Socket&& other) noexcept;
    Socket& operator= (Socket&& other) noexcept;
    Socket (const Socket&) = delete;
    Socket& operator= (const Socket&) = delete;

    bool isOpen() const noexcept { return handle != invalidHandle; }
    void close() noexcept;
    int lastError() const noexcept { return errorNumber; }   // errno or WSAGetLastError

    bool setBlocking (bool shouldBlock);

    // TCP. A refused or unreachable peer is a failure, not a connection.
    enum class Connect
    {
        connected,
        inProgress,
        failed
    };
    Connect startConnect (std::uint32_t address, int port);
    Wait waitUntilConnected (int timeoutMs, const StopRequested& stop);
    bool connect (std::uint32_t address, int port, int timeoutMs, const StopRequested& stop);

    // Bytes passed to the socket (waiting while its buffer is full), -1 on an error, a
    // time-out or a stop. Never raises SIGPIPE.
    int send (const char* data, int length, int timeoutMs, const StopRequested& stop);

    // Waits for data: bytes received, 0 when the peer closed, -1 on an error, a time-out
    // or a stop.
    int receive (char* buffer, int size, int timeoutMs, const StopRequested& stop);

    Wait waitReadable (int timeoutMs, const StopRequested& stop);

    // UDP.
    bool enableBroadcast();
    bool bindToPort (int port);   // any local address; no address reuse, so a taken port fails
    bool sendTo (std::uint32_t address, int port, const char* data, int length);

    // One waiting datagram: its full length, which is above size when it did not fit
    // (then only size bytes are kept); -1 on an error.
    int receiveFrom (char* buffer, int size, std::uint32_t& sender);

private:
    static constexpr std::intptr_t invalidHandle = -1;

    Wait waitFor (bool forWriting, int timeoutMs, const StopRequested& stop);
    void noteError() noexcept;

    std::intptr_t handle = invalidHandle;
    int errorNumber = 0;
};

struct Ipv4Interface
{
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    bool hasBroadcast = false;
};

// The computer's IPv4 interfaces that can reach other machines: up, not the loopback.
std::vector<Ipv4Interface> listIpv4Interfaces();
}   // namespace PlatformNetwork
