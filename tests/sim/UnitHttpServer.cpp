/*
 * Serves the unit's HTTP side on TCP port 80 of its address from one thread, which polls the
 * listener and every connection each slice. A connection reads its request head, then writes the
 * reply. A slow fault first parks it in waiting until replyAt, and a silent fault parks it in
 * holding until the client closes. UnitState::handleRequest supplies both the reply and the fault
 * that chooses the phase. On each pass the listener is closed or reopened to follow the refusing
 * fault, and stop() joins the thread before clearing the connections it owns.
 */
#include "UnitHttpServer.h"

#include "UnitPages.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace
{
constexpr int httpPort = 80;
// A request head still incomplete at 65536 bytes drops the connection.
constexpr size_t largestRequest = 65536;

using Clock = std::chrono::steady_clock;

// Where the request's head ends, counting the blank line; npos while incomplete.
size_t headEnd (const std::string& input)
{
    // CRLF endings are looked for first, then bare LF. For example, "GET / HTTP/1.1\r\n\r\n" finds
    // the blank line at 14 and returns 18.
    const auto crlf = input.find ("\r\n\r\n");
    if (crlf != std::string::npos)
        return crlf + 4;
    const auto lf = input.find ("\n\n");
    return lf == std::string::npos ? std::string::npos : lf + 2;
}
}   // namespace

UnitHttpServer::UnitHttpServer (UnitState& stateToServe) : state (stateToServe)
{
}

UnitHttpServer::~UnitHttpServer()
{
    stop();
}

bool UnitHttpServer::start (std::string& error)
{
    // Stopping first lets a second start() replace the running thread, because assigning a new
    // std::thread over a joinable one would call std::terminate.
    stop();
    // A refusing unit starts its thread without a listener; keepListenerAsFaultAsks opens one once
    // the fault is lifted.
    if (state.fault() != SimulatedUnit::Fault::refusing)
    {
        listener = SimSockets::listenTcp (state.identity().address, httpPort, error);
        if (! listener.valid())
            return false;
    }
    // Reset after stop() has set it and before the new thread first reads it.
    stopRequested = false;
    thread = std::thread ([this] { run(); });
    return true;
}

void UnitHttpServer::stop()
{
    stopRequested = true;
    // Join before clearing, because the thread alone touches connections and clearing them while
    // it runs would race.
    if (thread.joinable())
        thread.join();
    connections.clear();
    listener.reset();
}

void UnitHttpServer::run()
{
    while (! stopRequested)
    {
        keepListenerAsFaultAsks();

        std::vector<pollfd> polled;
        polled.reserve (connections.size() + 1);
        for (const auto& c : connections)
        {
            // After the client's FIN only writing is left to watch, or poll would spin.
            short events = c.peerClosed ? short (0) : short (POLLIN);
            if (c.phase == Phase::writing)
                events = short (events | POLLOUT);
            polled.push_back ({ c.fd.get(), events, 0 });
        }
        if (listener.valid())
            polled.push_back ({ listener.get(), POLLIN, 0 });

        // The slice bounds how long stop() waits and brings waiting connections back to their
        // replyAt check even when no event arrives. Any poll error other than EINTR ends the
        // thread.
        if (::poll (polled.data(), static_cast<nfds_t> (polled.size()), SimSockets::pollSliceMs) < 0 && errno != EINTR)
            break;

        // Connections first: the listener's entry is last, so indices still match.
        std::vector<Connection> kept;
        kept.reserve (connections.size());
        for (size_t i = 0; i < connections.size(); ++i)
            if (serve (connections[i], polled[i].revents))
                kept.push_back (std::move (connections[i]));
        connections = std::move (kept);

        // New connections are appended only after the index-matched pass above has used polled.
        if (listener.valid() && (polled.back().revents & POLLIN) != 0)
            acceptWaiting();
    }
}

void UnitHttpServer::keepListenerAsFaultAsks()
{
    const auto refusing = state.fault() == SimulatedUnit::Fault::refusing;
    if (refusing && listener.valid())
    {
        listener.reset();
    }
    else if (! refusing && ! listener.valid())
    {
        std::string ignored;   // tried again on the next pass
        listener = SimSockets::listenTcp (state.identity().address, httpPort, ignored);
    }
}

void UnitHttpServer::acceptWaiting()
{
    // Accepts until accept4 fails, which ends the batch. New sockets are non-blocking because
    // readRequest reads until EAGAIN.
    for (;;)
    {
        sockaddr_in peer {};
        socklen_t length = sizeof (peer);
        const auto fd =
            ::accept4 (listener.get(), reinterpret_cast<sockaddr*> (&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Connection connection;
        connection.fd = SimSockets::Fd (fd);
        connection.client = SimSockets::dottedAddress (peer);
        connections.push_back (std::move (connection));
    }
}

bool UnitHttpServer::serve (Connection& connection, short events)
{
    // Hangup and error count as readable so that recv reports the close or the error.
    const auto readable = (events & (POLLIN | POLLHUP | POLLERR)) != 0;
    if (readable && connection.peerClosed)
        return false;   // hung up or reset while its reply was still due
    if (readable && ! readRequest (connection))
        return false;

    // A slow reply becomes due on the first pass after replyAt, so its delay is rounded up to the
    // poll slice.
    if (connection.phase == Phase::waiting && Clock::now() >= connection.replyAt)
        connection.phase = Phase::writing;

    if (connection.phase == Phase::writing)
        return writeReply (connection);
    return true;
}

bool UnitHttpServer::readRequest (Connection& connection)
{
    bool peerClosed = false;
    for (;;)
    {
        char buffer[4096];
        // Reads until the socket is empty, so one pass takes everything that has arrived.
        const auto received = ::recv (connection.fd.get(), buffer, sizeof (buffer), 0);
        if (received > 0)
        {
            // Bytes after the request are read and dropped, so that closing sends a FIN and
            // not a reset.
            if (connection.phase == Phase::reading)
                connection.input.append (buffer, static_cast<size_t> (received));
            continue;
        }
        if (received == 0)
            peerClosed = connection.peerClosed = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        break;
    }

    if (connection.phase == Phase::reading)
    {
        // Only the head is handed on; body bytes in input are ignored.
        const auto end = headEnd (connection.input);
        if (end == std::string::npos)
            return ! peerClosed && connection.input.size() < largestRequest;

        // The request is recorded and its effects applied before the fault is looked at, so a
        // silent, early-closing or garbage reply still changes the unit's state.
        auto reply = state.handleRequest (connection.input.substr (0, end), connection.client);
        switch (reply.fault)
        {
            case SimulatedUnit::Fault::silent: connection.phase = Phase::holding; break;
            case SimulatedUnit::Fault::closingEarly: return false;
            case SimulatedUnit::Fault::slow:
                connection.output = std::move (reply.response);
                connection.phase = Phase::waiting;
                connection.replyAt = Clock::now() + state.slowReply();
                break;
            case SimulatedUnit::Fault::garbage:
                // Garbage replaces the whole response, status line included, with 300 fixed
                // characters.
                connection.output = UnitPages::garbage (UnitPages::garbageLength);
                connection.phase = Phase::writing;
                break;
            case SimulatedUnit::Fault::none:
            // Neither of these faults changes the HTTP reply.
            case SimulatedUnit::Fault::refusing:
            case SimulatedUnit::Fault::oversizedDatagrams:
                connection.output = std::move (reply.response);
                connection.phase = Phase::writing;
                break;
        }
    }

    // A held connection ends when its client gives up; one with a reply due still gets it.
    return ! (peerClosed && connection.phase == Phase::holding);
}

bool UnitHttpServer::writeReply (Connection& connection)
{
    while (connection.sent < connection.output.size())
    {
        const auto sent = ::send (connection.fd.get(), connection.output.data() + connection.sent,
                                  connection.output.size() - connection.sent, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            // A full socket buffer keeps the connection, and sending resumes at sent on a later
            // POLLOUT. Any other error drops it. MSG_NOSIGNAL turns a write to a closed peer into
            // an error instead of SIGPIPE.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        connection.sent += static_cast<size_t> (sent);
    }
    return false;   // all sent: the unit closes, as its Connection: close says
}
