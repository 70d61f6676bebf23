// The long-lived worker that runs one job at a time: one thread for every job, jobs never
// overlap, a job handed over before the stop still runs, and nothing runs or lives after; the
// processor's synchronisation record, which the job that claimed it holds alone.
#include "core/SerialWorker.h"
#include "plugin/SyncRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
bool comesTrueSoon (const std::function<bool()>& condition)
{
    return waitWhile ([&] { return ! condition(); }, 1, deadlineIn (5000));
}
}   // namespace

TEST (SerialWorker, RunsEveryJobOnOneThreadOneAtATime)
{
    WorkerThreads workers;
    SerialWorker worker (workers);
    std::atomic<int> done { 0 };
    std::thread::id firstThread;
    bool sameThread = true;

    for (int job = 0; job < 50; ++job)
    {
        ASSERT_TRUE (worker.Run (
            [&, job]
            {
                if (job == 0)
                    firstThread = std::this_thread::get_id();
                sameThread = sameThread && std::this_thread::get_id() == firstThread;
                ++done;
            }))
            << "job " << job;
        ASSERT_TRUE (comesTrueSoon ([&] { return done == job + 1; })) << "job " << job;
    }

    EXPECT_TRUE (sameThread);
    EXPECT_NE (firstThread, std::this_thread::get_id());
    EXPECT_EQ (workers.getLiveCount(), 1);
}

TEST (SerialWorker, AJobWaitingForTheThreadRefusesTheNextAndStillRunsAfterTheStop)
{
    WorkerThreads workers;
    SerialWorker worker (workers);
    std::atomic<bool> release { false }, secondRan { false }, thirdRan { false };

    ASSERT_TRUE (worker.Run ([&] { comesTrueSoon ([&] { return release.load(); }); }));
    // The first holds the thread: the second waits, and a third finds the place taken.
    ASSERT_TRUE (comesTrueSoon ([&] { return worker.Run ([&] { secondRan = true; }); }));
    EXPECT_FALSE (worker.Run ([&] { thirdRan = true; }));

    worker.Stop();
    EXPECT_FALSE (worker.Run ([&] { thirdRan = true; }));
    release = true;

    EXPECT_TRUE (workers.waitForAll (deadlineIn (5000)));
    EXPECT_TRUE (secondRan);
    EXPECT_FALSE (thirdRan);
}

TEST (SerialWorker, StoppedBeforeItsFirstJobOrByItsEndLeavesNoThread)
{
    WorkerThreads workers;
    {
        SerialWorker neverUsed (workers);
        neverUsed.Stop();
        EXPECT_FALSE (neverUsed.Run ([] {}));
    }
    EXPECT_EQ (workers.getLiveCount(), 0);

    {
        SerialWorker used (workers);
        ASSERT_TRUE (used.Run ([] {}));
    }
    EXPECT_TRUE (workers.waitForAll (deadlineIn (5000)));
}

// The processor's synchronisation record on its worker: the job that claimed the record holds
// it until it returns. A second job of the same tick (a status fetch, then the stored unit's
// check) is refused, not queued behind the first: the first one's release would leave the
// record free while the second still wrote to it.
TEST (SerialWorker, TheSynchronisationRecordTakesOneJobAtATime)
{
    WorkerThreads workers;
    SerialWorker worker (workers);
    const auto record = std::make_shared<SyncRecord>();
    std::atomic<bool> firstRunning { false }, release { false }, secondRan { false }, secondFoundItFree { false };

    ASSERT_TRUE (SyncRecord::StartJob (worker, record,
                                       [&] (SyncRecord&)
                                       {
                                           firstRunning = true;
                                           comesTrueSoon ([&] { return release.load(); });
                                       }));
    ASSERT_TRUE (comesTrueSoon ([&] { return firstRunning.load(); }));

    const bool secondTaken = SyncRecord::StartJob (worker, record,
                                                   [&] (SyncRecord& held)
                                                   {
                                                       secondFoundItFree = ! held.statusFetchBusy.load();
                                                       held.relinkAddress = "192.0.2.10";
                                                       secondRan = true;
                                                   });
    EXPECT_FALSE (secondTaken) << "a second job was handed the record while the first held it";
    EXPECT_TRUE (record->statusFetchBusy);

    release = true;
    ASSERT_TRUE (
        comesTrueSoon ([&] { return ! record->statusFetchBusy.load() && (! secondTaken || secondRan.load()); }));
    EXPECT_FALSE (secondFoundItFree) << "the second job wrote the record while it counted as free";

    // Free again: the next job takes it.
    std::atomic<bool> nextRan { false };
    ASSERT_TRUE (SyncRecord::StartJob (worker, record, [&] (SyncRecord&) { nextRan = true; }));
    EXPECT_TRUE (comesTrueSoon ([&] { return nextRan.load() && ! record->statusFetchBusy.load(); }));

    worker.Stop();
    EXPECT_TRUE (workers.waitForAll (deadlineIn (5000)));
    EXPECT_FALSE (secondRan);
}
