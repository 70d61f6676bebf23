#pragma once

#include "core/SharedTimer.h"
#include "core/WorkerThreads.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>

class Broadcast;
class GlobalData;
class TCPIP;

// The master instance's re-discovery: every ten seconds (and once at once) a worker thread
// repeats the discovery broadcast and rewrites the master's lists of the units that answer
// (found, with their names) and of those no instance uses (free), from which the master
// offers units to the slaves. GlobalData's deviceCheckDone is clear while a check runs. A
// check never starts its broadcast while a unit search of the instance runs, and never runs
// twice at once; it runs on the instance's workers and holds what it uses, so it never meets
// a freed object.
class MasterDeviceChecker
{
public:
    static constexpr int checkIntervalMs = 10000;

    // Message thread; starts the ten-second timer. The instance's workers outlive this object.
    MasterDeviceChecker (WorkerThreads& workers, std::shared_ptr<GlobalData> globalData, std::shared_ptr<TCPIP> tcpip,
                         std::shared_ptr<Broadcast> broadcaster);
    // Message thread; goes through the instance's close, which waits for a running check (the
    // quit flag ends it early) and has already run when the instance is torn down.
    ~MasterDeviceChecker();

    // Message thread: starts a check unless one runs.
    void CheckNow();

    // Polls until no re-discovery runs, or until the deadline passes. Any thread.
    void WaitUntilCheckDone (int timeoutMs);

    // The lists from the answers of the last discovery: found units, the device list with
    // names, and the units that no instance has reported as its own. Any thread.
    static void RecordAnswers (GlobalData& globalData, const Broadcast& broadcaster);

private:
    static void delegatorCheck (std::shared_ptr<GlobalData> globalData, std::shared_ptr<Broadcast> broadcaster,
                                const std::string& productName);

    std::shared_ptr<GlobalData> globalData;
    std::shared_ptr<TCPIP> tcpip;   // kept beside the others; a check needs no request of its own
    std::shared_ptr<Broadcast> broadcaster;
    std::string productName;
    WorkerThreads& workers;
    // Set until the check's worker returns, a little after deviceCheckDone.
    std::shared_ptr<std::atomic<bool>> checkRunning = std::make_shared<std::atomic<bool>> (false);
    SharedTimer timer { [this] { CheckNow(); } };

    JUCE_DECLARE_NON_COPYABLE (MasterDeviceChecker)
};
