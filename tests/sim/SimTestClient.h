#pragma once

#include "SimSockets.h"

#include <chrono>
#include <optional>
#include <string>

// The other side of the simulated unit in its own tests: plain sockets, so that a fault in
// the plug-in's client can never hide one in the unit.
namespace SimTestClient
{
// The plug-in's side of the private test network.
inline const std::string hostAddress = "192.0.2.1";

struct HttpResult
{
    bool connected = false;
    int connectError = 0;        // errno of a failed connect
    bool closedByUnit = false;   // orderly close (FIN) seen
    bool reset = false;          // the connection was reset
    std::string reply;           // every byte received
};

// Sends the request the way the plug-in does and reads until the unit closes or the
// time is up.
HttpResult get (const std::string& address, const std::string& path,
                std::chrono::milliseconds limit = std::chrono::milliseconds (2000));

// A connection that stays open for tests of held connections.
class OpenConnection
{
public:
    bool open (const std::string& address);
    bool sendRequest (const std::string& path);
    // Bytes read within limit; nullopt once the unit has closed and nothing came.
    std::optional<std::string> readFor (std::chrono::milliseconds limit);
    bool closedByUnit() const noexcept { return unitClosed; }

private:
    SimSockets::Fd fd;
    std::string target;
    bool unitClosed = false;
};

// A UDP socket on address:port of the plug-in's side.
class Udp
{
public:
    bool bind (const std::string& address, int port);
    bool sendTo (const std::string& data, const std::string& address, int port);
    // The next datagram within limit.
    std::optional<SimSockets::Datagram> receive (std::chrono::milliseconds limit);

private:
    SimSockets::Fd fd;
};

// The body after the blank line ending the headers; empty when there is none.
std::string body (const std::string& reply);

bool contains (const std::string& text, const std::string& needle);
}   // namespace SimTestClient
