#pragma once

#include "SimulatedUnit.h"

#include <chrono>
#include <mutex>

// Everything a simulated unit knows, behind one mutex: the test thread changes it while the
// unit's HTTP and UDP threads read it and record what arrives.
class UnitState
{
public:
    explicit UnitState (SimulatedUnit::Identity identityToUse);

    const SimulatedUnit::Identity& identity() const noexcept { return id; }

    SimulatedUnit::Fault fault() const;
    void setFault (SimulatedUnit::Fault newFault);
    void setPathFault (const std::string& path, SimulatedUnit::Fault pathsFault, int fromRequest, int count);
    std::chrono::milliseconds slowReply() const;
    void setSlowReplyMs (int milliseconds);

    bool answersDiscovery() const;
    void setAnswersDiscovery (bool answers);
    // The datagram the unit sends back to a discovery request (padded when oversized).
    std::string discoveryAnswerDatagram() const;
    void setDiscoveryAnswerText (const std::string& text);
    void countDiscoveryRequest();
    int discoveryRequests() const;

    SimulatedUnit::Control control (int address) const;
    void setControl (int address, SimulatedUnit::Control control);
    void setMovedByHand (int address, bool moved);
    void setComp (float first, float second);
    void setClipBits (int bits);
    void setBalance (float balance);

    int statusIntervalMs() const;
    void setStatusInterval (int intervalMs);
    // Counts up on every change of the interval, so the sender restarts its schedule.
    int statusScheduleGeneration() const;
    void setStatusTarget (const std::string& address);
    // The explicit target, else the last HTTP client; empty when neither is known.
    std::string statusTarget() const;
    std::string statusText() const;
    // The status datagram as sent, with the garbage and oversize faults applied.
    std::string statusDatagram() const;
    void countStatusDatagram();
    int statusDatagramsSent() const;

    struct Reply
    {
        std::string response;                                      // the complete HTTP response
        SimulatedUnit::Fault fault = SimulatedUnit::Fault::none;   // what this request meets
    };

    // Records the request and its client and applies it.
    Reply handleRequest (const std::string& raw, const std::string& clientAddress);

    std::vector<SimulatedUnit::Request> receivedRequests() const;
    void clearReceived();

private:
    std::string statusTextLocked() const;
    std::string responseLocked (const std::string& path);
    SimulatedUnit::Fault faultForLocked (const std::string& path);
    void applyKnobQuery (const std::string& query);

    const SimulatedUnit::Identity id;
    mutable std::mutex lock;
    SimulatedUnit::Fault currentFault = SimulatedUnit::Fault::none;
    struct PathFault
    {
        std::string path;   // empty: none
        SimulatedUnit::Fault fault = SimulatedUnit::Fault::none;
        int from = 1, count = 0, seen = 0;
    } pathFault;
    int slowMs = 2000;
    bool discoveryAnswers = true;
    std::string discoveryText;
    int discoveryCount = 0;
    std::array<SimulatedUnit::Control, SimulatedUnit::addressCount> controls {};
    float comp[2] { 0.0f, 0.0f };
    int clip = 0;
    float balanceValue = 0.0f;
    int statusInterval = 0;
    int statusGeneration = 0;
    std::string explicitStatusTarget;
    std::string lastClient;
    int statusSent = 0;
    std::vector<SimulatedUnit::Request> requests;
};
