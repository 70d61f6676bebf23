/*
 * Serves the update check over plain HTTP from one thread that accepts one connection at a time
 * and finishes it before taking the next. serve reads the request within a time limit, records its
 * method and path, waits while the server is held, then answers with the reply set for that path
 * or the default one, or stalls until stop. The reply table, default reply and request log share
 * one mutex with the test thread, while the stop and hold flags are atomics checked every poll
 * slice.
 */
#include "UpdateServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace
{
// The whole request must arrive within this time; whatever came by then is taken as it is.
constexpr int requestReadLimitMs = 2000;

std::string reasonOf (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        // Any other code still gets a reason word, so the status line keeps its three parts.
        default: return "Status";
    }
}

// The request's head (and the body its Content-Length announces), or what came in time.
std::string readRequest (int connection)
{
    std::string input;
    char buffer[2048];
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    };

    while (elapsedMs() < requestReadLimitMs)
    {
        const auto head = input.find ("\r\n\r\n");
        if (head != std::string::npos)
        {
            const auto lengthAt = input.find ("Content-Length:");
            // Content-Length counts only inside the head; 15 skips its own name and strtoul skips
            // the space after it. With the head ending at 100 and a length of 20, the loop stops
            // once 124 bytes are in.
            const size_t bodyLength = lengthAt != std::string::npos && lengthAt < head
                                          ? (size_t) std::strtoul (input.c_str() + lengthAt + 15, nullptr, 10)
                                          : 0;
            if (input.size() >= head + 4 + bodyLength)
                break;
        }

        pollfd entry { connection, POLLIN, 0 };
        // A quiet slice goes round again so that the time limit is checked.
        if (::poll (&entry, 1, SimSockets::pollSliceMs) <= 0)
            continue;
        const auto received = ::recv (connection, buffer, sizeof (buffer), 0);
        // A closed or failed connection ends the read with what came so far.
        if (received <= 0)
            break;
        input.append (buffer, (size_t) received);
    }
    return input;
}

void sendAll (int connection, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();)
    {
        // MSG_NOSIGNAL keeps a client that has gone from raising SIGPIPE; a failed send drops the
        // rest of the reply.
        const auto now = ::send (connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now <= 0)
            return;
        sent += (size_t) now;
    }
}
}   // namespace

UpdateServer::UpdateServer (std::string addressToUse, int portToUse)
    : address (std::move (addressToUse)),
      port (portToUse)
{
}

UpdateServer::~UpdateServer()
{
    stop();
}

bool UpdateServer::start (std::string& error)
{
    // Stopping first lets start be called again on a server that is running.
    stop();
    listener = SimSockets::listenTcp (address, port, error);
    if (! listener.valid())
        return false;
    stopping = false;
    thread = std::thread ([this] { run(); });
    return true;
}

void UpdateServer::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
    listener.reset();
}

void UpdateServer::setReply (const std::string& path, Reply reply)
{
    const std::lock_guard<std::mutex> guard (lock);
    replies[path] = std::move (reply);
}

void UpdateServer::setDefaultReply (Reply reply)
{
    const std::lock_guard<std::mutex> guard (lock);
    defaultReply = std::move (reply);
}

std::vector<UpdateServer::Request> UpdateServer::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return seen;
}

std::string UpdateServer::baseAddress() const
{
    return "http://" + address + (port == 80 ? std::string() : ":" + std::to_string (port));
}

std::string UpdateServer::body (bool updateAvailable, const std::string& link)
{
    // body (true, "x") gives {"version":"2_2_17","update":true,"link":"x"}; the link is inserted
    // as it stands, without escaping.
    return std::string ("{\"version\":\"2_2_17\",\"update\":") + (updateAvailable ? "true" : "false") + ",\"link\":\""
           + link + "\"}";
}

UpdateServer::Reply UpdateServer::replyFor (const std::string& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = replies.find (path);
    // Returns a copy taken under the lock, so a setReply from the test thread does not touch a
    // reply being sent.
    return found != replies.end() ? found->second : defaultReply;
}

void UpdateServer::run()
{
    while (! stopping)
    {
        pollfd entry { listener.get(), POLLIN, 0 };
        // Waking every slice lets run notice stopping even when no connection arrives.
        if (::poll (&entry, 1, SimSockets::pollSliceMs) <= 0)
            continue;
        const SimSockets::Fd connection (::accept (listener.get(), nullptr, nullptr));
        if (connection.valid())
            serve (connection.get());
    }
}

void UpdateServer::serve (int connection)
{
    const auto input = readRequest (connection);
    const auto methodEnd = input.find (' ');
    const auto pathEnd = methodEnd == std::string::npos ? methodEnd : input.find (' ', methodEnd + 1);
    // A request line needs two spaces; without them nothing is recorded and the connection gets no
    // reply.
    if (pathEnd == std::string::npos)
        return;

    // For "GET /check HTTP/1.1" the method is GET and the path /check; a query string stays part
    // of the path.
    Request request { input.substr (0, methodEnd), input.substr (methodEnd + 1, pathEnd - methodEnd - 1) };
    {
        const std::lock_guard<std::mutex> guard (lock);
        seen.push_back (request);
    }

    // The request is logged before the hold, so a test can see it arrive while its answer is held
    // back.
    if (! waitWhileHeld (connection))
        return;

    // The reply is looked up after the hold, so one set during the hold is the one sent.
    const auto reply = replyFor (request.path);
    if (reply.stall)
    {
        holdUntilStopped (connection);
        return;
    }

    std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonOf (reply.status) + "\r\n"
                       + "Content-Type: application/json\r\nContent-Length: " + std::to_string (reply.body.size())
                       + "\r\nConnection: close\r\n";
    if (! reply.location.empty())
        head += "Location: " + reply.location + "\r\n";
    sendAll (connection, head + "\r\n" + reply.body);
}

// False when the server stops or the client gives up first.
bool UpdateServer::waitWhileHeld (int connection) const
{
    char buffer[256];
    while (holding)
    {
        if (stopping)
            return false;
        pollfd entry { connection, POLLIN, 0 };
        // Data that arrives while held is read and dropped; only a connection the client has
        // closed ends the wait early.
        if (::poll (&entry, 1, SimSockets::pollSliceMs) > 0 && ::recv (connection, buffer, sizeof (buffer), 0) <= 0)
            return false;
    }
    return true;
}

void UpdateServer::holdUntilStopped (int connection) const
{
    char buffer[256];
    while (! stopping)
    {
        pollfd entry { connection, POLLIN, 0 };
        if (::poll (&entry, 1, SimSockets::pollSliceMs) > 0 && ::recv (connection, buffer, sizeof (buffer), 0) <= 0)
            return;   // the client gave up
    }
}
