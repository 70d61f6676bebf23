#pragma once

#include "SimSockets.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the maker's web server: plain HTTP on a test address, answering each path
// with a reply the test sets, recording every request. One connection at a time, which is all
// an update check opens; a stalled reply holds its connection until stop(). Only for the
// private test network.
class UpdateServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string location;   // sent as "Location:" (give a 3xx status with it)
        bool stall = false;     // read the request, then answer nothing
    };

    static Reply answering (int status, std::string body)
    {
        Reply reply;
        reply.status = status;
        reply.body = std::move (body);
        return reply;
    }

    static Reply redirectingTo (std::string location)
    {
        Reply reply;
        reply.status = 302;
        reply.location = std::move (location);
        return reply;
    }

    static Reply stalling()
    {
        Reply reply;
        reply.stall = true;
        return reply;
    }

    struct Request
    {
        std::string method;
        std::string path;
    };

    explicit UpdateServer (std::string address = "192.0.2.30", int port = 80);
    ~UpdateServer();

    UpdateServer (const UpdateServer&) = delete;
    UpdateServer& operator= (const UpdateServer&) = delete;

    bool start (std::string& error);
    void stop();

    // The reply for one path, and for every path without its own.
    void setReply (const std::string& path, Reply reply);
    void setDefaultReply (Reply reply);

    // From hold() on, the server records each request and then stays silent until release()
    // (or until the client gives up), before it sends the reply it would have sent at once.
    void hold() { holding = true; }
    void release() { holding = false; }

    std::vector<Request> requests() const;
    // Scheme and host, as the update check takes them: "http://<address>[:port]".
    std::string baseAddress() const;

    // The body of a reply in the server's form: three members, the third the link.
    static std::string body (bool updateAvailable, const std::string& link);

private:
    void run();
    void serve (int connection);
    Reply replyFor (const std::string& path) const;
    void holdUntilStopped (int connection) const;
    bool waitWhileHeld (int connection) const;

    const std::string address;
    const int port;
    SimSockets::Fd listener;
    mutable std::mutex lock;
    std::map<std::string, Reply> replies;
    Reply defaultReply;
    std::vector<Request> seen;
    std::atomic<bool> stopping { false };
    std::atomic<bool> holding { false };
    std::thread thread;
};
