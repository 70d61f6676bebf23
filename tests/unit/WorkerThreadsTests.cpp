// The close of an instance's workers: a worker still running past the bound is waited for
// (the host may unload the plug-in's code once the close returns) and named in the log, and
// no worker starts after the close.
#include "CoreTestSupport.h"
#include "core/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>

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
} // namespace

TEST (WorkerThreads, CloseWaitsPastItsBoundForALateWorkerAndNoneStartsAfter)
{
    const int linesBefore = lateWorkerLines();
    WorkerThreads workers;
    std::atomic<bool> lateOneEnded { false }, startedAfter { false };
    ASSERT_TRUE (workers.start ([&]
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
