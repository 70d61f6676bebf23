#pragma once

#include "SimSockets.h"
#include "UnitState.h"

#include <atomic>
#include <string>
#include <thread>

// The unit's UDP side: discovery answers on port 4029 and the periodic status datagrams.
//
// Two sockets on port 4029, both with SO_REUSEADDR: one on 0.0.0.0, because a directed
// broadcast reaches every socket bound to the port on any address (so several units in one
// process each hear it), and one on the unit's own address, which receives discovery sent
// straight to the unit and sends every answer and status datagram, so that they come from
// the unit's address as the plug-in expects.
class UnitUdpResponder
{
public:
    static constexpr int discoveryPort = 4029;

    explicit UnitUdpResponder (UnitState& stateToServe);
    ~UnitUdpResponder();

    bool start (std::string& error);
    void stop();

private:
    void run();
    void answerWaiting (int fd, bool onlyBroadcasts);
    void sendStatusWhenDue();

    UnitState& state;
    SimSockets::Fd anyAddress, ownAddress;
    std::atomic<bool> stopRequested { false };
    std::thread thread;

    int scheduleGeneration = -1;
    std::chrono::steady_clock::time_point nextStatus {};
};
