#pragma once

#include "SimSockets.h"
#include "UnitState.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The unit's web server on TCP port 80 of its address. One thread polls the listener and
// every open connection, so a silent or slow connection never holds up the others and stop()
// only waits for one poll slice.
class UnitHttpServer
{
public:
    explicit UnitHttpServer (UnitState& stateToServe);
    ~UnitHttpServer();

    // Binds (unless the unit refuses connections) and starts the thread.
    bool start (std::string& error);
    // Closes every connection, including held ones, and joins the thread.
    void stop();

private:
    enum class Phase
    {
        reading,
        waiting,
        writing,
        holding
    };

    struct Connection
    {
        SimSockets::Fd fd;
        std::string client;
        std::string input;
        std::string output;
        size_t sent = 0;
        bool peerClosed = false;
        Phase phase = Phase::reading;
        std::chrono::steady_clock::time_point replyAt {};
    };

    void run();
    void keepListenerAsFaultAsks();
    void acceptWaiting();
    // false when the connection is finished and must go.
    bool serve (Connection& connection, short events);
    bool readRequest (Connection& connection);
    bool writeReply (Connection& connection);

    UnitState& state;
    SimSockets::Fd listener;
    std::vector<Connection> connections;
    std::atomic<bool> stopRequested { false };
    std::thread thread;
};
