// The close of an instance's workers: a worker still running past the bound is waited for
// (the host may unload the plug-in's code once the close returns) and named in the log, and
// no worker starts after the close.
#include "CoreTestSupport.h"
#include "core/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace
{
int lateWorkerLines()
{
    const auto log = CoreTestSupport::logText();
    const std::string line = "Worker threads still running at close: 1:::";
    int count = 0;
    for (auto at = log.find (line); at != std::string::npos; at = log.find (line, at + 1))
        ++count;
    return count;
}
}   // namespace

TEST (WorkerThreads, CloseWaitsPastItsBoundForALateWorkerAndNoneStartsAfter)
{
    const int linesBefore = lateWorkerLines();
    WorkerThreads workers;
    std::atomic<bool> lateOneEnded { false }, startedAfter { false };
    ASSERT_TRUE (workers.start (
        [&]
        {
            juce::Thread::sleep (300);
            lateOneEnded = true;
        }));

    workers.close (deadlineIn (20), "Vellmorin");
    EXPECT_TRUE (lateOneEnded) << "the close returned while a worker still ran";
    EXPECT_EQ (workers.getLiveCount(), 0);
    EXPECT_EQ (lateWorkerLines(), linesBefore + 1);

    EXPECT_FALSE (workers.start ([&] { startedAfter = true; }));
    // The close of a part torn down after the instance's returns at once, and says nothing.
    workers.close (deadlineIn (0), "Vellmorin");
    EXPECT_EQ (lateWorkerLines(), linesBefore + 1);
    EXPECT_EQ (workers.getLiveCount(), 0);
    EXPECT_FALSE (startedAfter);
}

namespace
{
// A capture that takes its time to be destroyed, as a shared pointer to a big part does.
struct SlowToLetGo
{
    explicit SlowToLetGo (std::atomic<bool>& goneFlag) : gone (goneFlag) {}
    ~SlowToLetGo()
    {
        juce::Thread::sleep (200);
        gone = true;
    }
    std::atomic<bool>& gone;
};

bool comesTrue (const std::function<bool()>& condition)
{
    return waitWhile ([&] { return ! condition(); }, 1, deadlineIn (5000));
}
}   // namespace

// The job's captures go on the worker after the job returned, in code the host may unload as
// soon as the close returns.
TEST (WorkerThreads, CloseReturnsOnlyOnceEveryJobsCapturesAreGone)
{
    WorkerThreads workers;
    std::atomic<bool> ran { false }, gone { false };
    auto capture = std::make_shared<SlowToLetGo> (gone);
    ASSERT_TRUE (workers.start ([capture, &ran] { ran = true; }));
    capture.reset();
    ASSERT_TRUE (comesTrue ([&] { return ran.load(); }));

    workers.close (deadlineIn (WorkerThreads::closeBoundMs), "Vellmorin");
    EXPECT_TRUE (gone) << "the close returned while a job's capture was still being destroyed";
}

// A long session starts thousands of short workers: the ones that ended are let go by the
// next start, not kept until the close.
TEST (WorkerThreads, WorkersThatEndedAreLetGoByTheNextStart)
{
    WorkerThreads workers;
    for (int job = 0; job < 200; ++job)
    {
        ASSERT_TRUE (workers.start ([] {}));
        ASSERT_TRUE (workers.waitForAll (deadlineIn (5000))) << "job " << job;
    }
    std::atomic<bool> release { false };
    ASSERT_TRUE (workers.start ([&] { comesTrue ([&] { return release.load(); }); }));
    EXPECT_EQ (workers.getUnjoinedCount(), 1);

    release = true;
    workers.close (deadlineIn (WorkerThreads::closeBoundMs), "Vellmorin");
    EXPECT_EQ (workers.getUnjoinedCount(), 0);
}

// No part closes the workers from one of them today; if one ever did (the last reference to an
// owner let go on a worker), the close waits for the others and lets the caller's own thread
// end by itself instead of joining it, which would throw or hang.
TEST (WorkerThreads, ACloseOnAWorkerWaitsForTheOthersButNotForItself)
{
    auto workers = std::make_unique<WorkerThreads>();
    std::atomic<bool> release { false }, otherEnded { false }, closed { false }, otherEndedBeforeClose { false };
    ASSERT_TRUE (workers->start (
        [&]
        {
            comesTrue ([&] { return release.load(); });
            juce::Thread::sleep (50);
            otherEnded = true;
        }));
    ASSERT_TRUE (workers->start (
        [&]
        {
            release = true;
            workers->close (deadlineIn (WorkerThreads::closeBoundMs), "Vellmorin");
            otherEndedBeforeClose = otherEnded.load();
            workers.reset();   // the owner goes on its own worker
            closed = true;
        }));

    ASSERT_TRUE (comesTrue ([&] { return closed.load(); }));
    EXPECT_TRUE (otherEndedBeforeClose);
}
