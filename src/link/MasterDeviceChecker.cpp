/*
 * Runs the master's unit discovery on the instance's worker threads and records the answers into
 * GlobalData's found, device and free lists. CheckNow starts one check at a time, guarded by the
 * shared checkRunning flag and by GlobalData's deviceCheckDone, which stays false while a check
 * runs. Each check waits for any running unit search to end before it broadcasts. The destructor
 * stops the timer, then waits for the workers up to a bounded deadline.
 */
#include "MasterDeviceChecker.h"

#include "Broadcast.h"

#include "core/GlobalData.h"
#include "core/Log.h"

namespace
{
constexpr const char* checkerLogSource = "MasterDeviceChecker";
// How often a check looks whether the unit search has ended.
constexpr int searchPollMs = 10;

void log (const std::string& productName, const char* message, int line)
{
    writeLog (0, message, checkerLogSource, line, productName);
}

bool inUseByAnInstance (const GlobalData& globalData, const std::string& address)
{
    // Starts from firstListIndex, so the master's own unit counts as in use too.
    for (int i = GlobalData::firstListIndex; i <= GlobalData::lastListIndex; ++i)
        if (globalData.GetInstanceDeviceIp (i) == address)
            return true;
    return false;
}
}   // namespace

MasterDeviceChecker::MasterDeviceChecker (WorkerThreads& instanceWorkers, std::shared_ptr<GlobalData> globalDataToUse,
                                          std::shared_ptr<TCPIP> client, std::shared_ptr<Broadcast> broadcast)
    : globalData (std::move (globalDataToUse)),
      tcpip (std::move (client)),
      broadcaster (std::move (broadcast)),
      workers (instanceWorkers)
{
    if (const auto* constants = globalData->GetGlobalSettings())
        productName = constants->GetProductName();
    // A failed timer start is only logged; CheckNow still works.
    if (! timer.Start (checkIntervalMs))
        log (productName, "Check timer could not be started", __LINE__);
}

MasterDeviceChecker::~MasterDeviceChecker()
{
    timer.Stop();
    workers.close (deadlineIn (WorkerThreads::closeBoundMs), productName);
}

void MasterDeviceChecker::CheckNow()
{
    // A check starts only after the previous one reported done and its thread has finished, so a
    // second check is not started over a running one.
    if (! globalData->GetDeviceCheckDone() || checkRunning->load())
        return;

    globalData->SetDeviceCheckDone (false);
    checkRunning->store (true);
    // The lambda captures copies of the shared pointers, checkRunning included, so the thread's
    // state outlives this object.
    const bool started = workers.start (
        [data = globalData, broadcast = broadcaster, product = productName, running = checkRunning]
        {
            delegatorCheck (data, broadcast, product);
            running->store (false);
        });
    // Both flags are restored so a later CheckNow can try again.
    if (! started)
    {
        log (productName, "Check Device Thread could not be started", __LINE__);
        checkRunning->store (false);
        globalData->SetDeviceCheckDone (true);
    }
}

void MasterDeviceChecker::WaitUntilCheckDone (int timeoutMs)
{
    // Polls every 10 ms and returns at the deadline even if the check is still running.
    waitWhile ([this] { return ! globalData->GetDeviceCheckDone(); }, 10, deadlineIn (timeoutMs));
}

void MasterDeviceChecker::delegatorCheck (std::shared_ptr<GlobalData> globalData,
                                          std::shared_ptr<Broadcast> broadcaster, const std::string& productName)
{
    log (productName, "Check Device Thread started", __LINE__);
    globalData->SetDeviceCheckDone (false);

    // A running unit search owns the discovery; the check waits for it to end.
    while (globalData->GetDeviceSearchActive() != 0 && ! globalData->GetPleaseExit())
        juce::Thread::sleep (searchPollMs);

    if (! globalData->GetPleaseExit())
    {
        // The broadcast's return value is not used; the lists are written from whatever answer
        // count it leaves.
        broadcaster->BroadcastToAllInterfaces();
        RecordAnswers (*globalData, *broadcaster);
    }

    // Set on quit as well, so WaitUntilCheckDone and the next CheckNow are not held up.
    globalData->SetDeviceCheckDone (true);
    log (productName, "Check Device Thread ended", __LINE__);
}

// With no answer the lists are emptied rather than left holding the last discovery's unit:
// an address that no longer answers must not be offered to a slave. Entries go first, counts
// after, so a reader within the count never meets an entry of the previous check.
void MasterDeviceChecker::RecordAnswers (GlobalData& globalData, const Broadcast& broadcaster)
{
    const int answers = broadcaster.GetAnswerCount();
    int freeCount = 0;
    for (int j = 1; j <= answers; ++j)
    {
        const auto address = broadcaster.GetAnswerIp (j);
        globalData.SetFoundDeviceIp (j, address);
        globalData.SetDeviceListIp (j, address);
        globalData.SetDeviceListName (j, broadcaster.GetAnswerName (j));
        // Free addresses are packed from index 1: with answers A, B, C and only B in use, A
        // becomes free entry 1 and C free entry 2.
        if (! inUseByAnInstance (globalData, address))
            globalData.SetFreeDeviceIp (++freeCount, address);
    }

    globalData.SetDeviceListCount (answers);
    globalData.SetFoundDeviceCount (answers);
    globalData.SetFreeDeviceCount (freeCount);
}
