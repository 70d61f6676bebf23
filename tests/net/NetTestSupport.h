#pragma once

// Small fixtures for the link's socket tests, for what the simulated unit does not do on
// purpose: split replies, huge or endless replies, resets, floods of discovery answers.
// Plain POSIX sockets, so a fault in the client under test cannot hide one here. Only for
// the private test network.
#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"
#include "link/TCPIP.h"
#include "unit/CoreTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace NetTestSupport
{
inline const std::string plugInAddress = "192.0.2.1";    // vtest0, the one broadcast interface
inline const std::string nobodyAddress = "192.0.2.99";   // on vtest0's subnet, never answers

// One instance's worth of the objects the client needs.
struct Link
{
    Link()
        : constants (std::make_shared<ProductConstants>()),
          data (std::make_shared<GlobalData> (constants.get(), SafeAndLoad::GuiSettingsWriter (constants.get()))),
          files (std::make_shared<SafeAndLoad> (data.get(), constants.get())),
          client (std::make_shared<TCPIP> (files, data, constants))
    {
    }

    std::shared_ptr<const ProductConstants> constants;
    std::shared_ptr<GlobalData> data;
    std::shared_ptr<SafeAndLoad> files;
    std::shared_ptr<TCPIP> client;
};

inline long long millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
}

inline sockaddr_in addressOf (const std::string& dotted, int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    ::inet_pton (AF_INET, dotted.c_str(), &address.sin_addr);
    return address;
}

inline bool sendAll (int fd, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();)
    {
        const auto now = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now <= 0)
            return false;
        sent += (size_t) now;
    }
    return true;
}

// Reads a request up to its blank line (or for a second at most).
inline std::string readRequest (int fd)
{
    std::string request;
    char buffer[1024];
    const auto start = std::chrono::steady_clock::now();
    while (request.find ("\r\n\r\n") == std::string::npos && millisecondsSince (start) < 1000)
    {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll (&entry, 1, 50) <= 0)
            continue;
        const auto received = ::recv (fd, buffer, sizeof (buffer), 0);
        if (received <= 0)
            break;
        request.append (buffer, (size_t) received);
    }
    return request;
}

// A TCP server on address:80 that hands every accepted connection to a script, one after
// the other, on its own thread; the connection is closed when the script returns.
class ScriptedServer
{
public:
    using Script = std::function<void (int connection)>;

    ScriptedServer (const std::string& address, Script scriptToRun) : script (std::move (scriptToRun))
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));
        const auto local = addressOf (address, 80);
        listening = ::bind (listener, (const sockaddr*) &local, sizeof (local)) == 0 && ::listen (listener, 16) == 0;
        if (listening)
            thread = std::thread ([this] { run(); });
    }

    ~ScriptedServer()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        ::close (listener);
    }

    bool isListening() const { return listening; }
    bool isStopping() const { return stopping; }

private:
    void run()
    {
        while (! stopping)
        {
            pollfd entry { listener, POLLIN, 0 };
            if (::poll (&entry, 1, 20) <= 0)
                continue;
            const int connection = ::accept (listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            script (connection);
            ::close (connection);
        }
    }

    Script script;
    int listener = -1;
    bool listening = false;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// A UDP socket on address:port (address reuse on, like the simulated units' wildcard socket).
class RawUdp
{
public:
    RawUdp (const std::string& address, int port, bool reuse = false)
    {
        fd = ::socket (AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        if (reuse)
            ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));
        ::setsockopt (fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof (on));
        const auto local = addressOf (address, port);
        bound = ::bind (fd, (const sockaddr*) &local, sizeof (local)) == 0;
    }

    ~RawUdp() { ::close (fd); }

    RawUdp (const RawUdp&) = delete;
    RawUdp& operator= (const RawUdp&) = delete;

    bool isBound() const { return bound; }

    bool sendTo (const std::string& bytes, const std::string& address, int port) const
    {
        const auto target = addressOf (address, port);
        return ::sendto (fd, bytes.data(), bytes.size(), 0, (const sockaddr*) &target, sizeof (target))
               == (ssize_t) bytes.size();
    }

    // The next datagram within limitMs, and its sender's address and port.
    std::optional<std::string> receive (int limitMs, sockaddr_in* sender = nullptr) const
    {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll (&entry, 1, limitMs) <= 0)
            return std::nullopt;
        char buffer[4096];
        sockaddr_in from {};
        socklen_t length = sizeof (from);
        const auto received = ::recvfrom (fd, buffer, sizeof (buffer), 0, (sockaddr*) &from, &length);
        if (received < 0)
            return std::nullopt;
        if (sender != nullptr)
            *sender = from;
        return std::string (buffer, (size_t) received);
    }

private:
    int fd = -1;
    bool bound = false;
};

inline bool logHas (const std::string& line)
{
    return CoreTestSupport::logText().find (line) != std::string::npos;
}

inline int linesInLog (const std::string& text)
{
    const auto log = CoreTestSupport::logText();
    int count = 0;
    for (auto at = log.find (text); at != std::string::npos; at = log.find (text, at + 1))
        ++count;
    return count;
}
}   // namespace NetTestSupport
