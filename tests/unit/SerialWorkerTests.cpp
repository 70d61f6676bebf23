// The long-lived worker that runs one job at a time: one thread for every job, jobs never
// overlap, a job handed over before the stop still runs, and nothing runs or lives after.
#include "core/SerialWorker.h"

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
} // namespace

TEST (SerialWorker, RunsEveryJobOnOneThreadOneAtATime)
{
    WorkerThreads workers;
    SerialWorker worker (workers);
    std::atomic<int> done { 0 };
    std::thread::id firstThread;
    bool sameThread = true;

    for (int job = 0; job < 50; ++job)
    {
        ASSERT_TRUE (worker.Run ([&, job]
        {
            if (job == 0)
                firstThread = std::this_thread::get_id();
            sameThread = sameThread && std::this_thread::get_id() == firstThread;
            ++done;
        })) << "job " << job;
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
