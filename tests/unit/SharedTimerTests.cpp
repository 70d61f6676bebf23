// The timers that share one module-wide thread: callbacks on the message thread at their
// period, timers of whole beats delivered together, one callback for a busy message thread,
// nothing after a stop (also for a timer stopped by a callback delivered before it), and no
// thread left once the last timer stops.
#include "MessagePump.h"
#include "TestWaits.h"
#include "core/SharedTimer.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
void runMessageLoop (int milliseconds)
{
    MessagePump::runFor (milliseconds);
}

// The module's timer threads, by the name each gives itself as it starts: a thread just
// started is given a moment to name itself.
int timerThreadCount (int expected)
{
    const auto count = []
    {
        int found = 0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == "Vellmorin timer")
                ++found;
        return found;
    };
    TestWaits::waitUntil ([&] { return count() == expected; }, 2000, [] { juce::Thread::sleep (5); });
    return count();
}

struct TimerTicks
{
    std::vector<double> at;   // juce::Time::getMillisecondCounterHiRes()
    bool allOnMessageThread = true;

    std::function<void()> recorder()
    {
        return [this]
        {
            at.push_back (juce::Time::getMillisecondCounterHiRes());
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        };
    }
};
}   // namespace

TEST (SharedTimer, CallsOnTheMessageThreadAtItsPeriodAndWholeBeatsTogether)
{
    constexpr int slowPeriod = 5 * SharedTimer::beatMs;
    TimerTicks tick, slow;
    SharedTimer tickTimer (tick.recorder()), slowTimer (slow.recorder());
    // The loop runs two seconds or a little longer (a message may hold it past its end, as a
    // sanitizer build's often do): the callbacks are counted against the time it really ran.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (tickTimer.Start (SharedTimer::beatMs));
    ASSERT_TRUE (slowTimer.Start (slowPeriod));
    runMessageLoop (2000);
    const auto ran = juce::Time::getMillisecondCounterHiRes() - started;
    tickTimer.Stop();
    slowTimer.Stop();

    EXPECT_TRUE (tick.allOnMessageThread && slow.allOnMessageThread);
    // A period after its start at the earliest, then one per period: a loaded machine may drop
    // one here and there (a fifth at most), never add one.
    const auto expectBetween = [ran] (const TimerTicks& ticks, int period)
    {
        const auto periods = std::floor (ran / period);
        EXPECT_GE ((double) ticks.at.size(), std::floor (0.8 * periods)) << period << " ms in " << ran << " ms";
        EXPECT_LE ((double) ticks.at.size(), periods) << period << " ms in " << ran << " ms";
    };
    expectBetween (tick, SharedTimer::beatMs);
    expectBetween (slow, slowPeriod);

    // Each of the slow timer's callbacks came with one of the beat's: one wake-up for both.
    for (const auto slowAt : slow.at)
    {
        double nearest = 1.0e9;
        for (const auto tickAt : tick.at)
            nearest = std::min (nearest, std::abs (tickAt - slowAt));
        EXPECT_LT (nearest, 5.0) << "a 200 ms callback at " << slowAt << " came on its own";
    }
}

TEST (SharedTimer, ABusyMessageThreadGetsOneCallbackAndAStopEndsEvenADueOne)
{
    constexpr int period = 10 * SharedTimer::beatMs;
    TimerTicks ticks;
    SharedTimer timer (ticks.recorder());
    ASSERT_TRUE (timer.Start (period));

    // The message thread is held for three periods, longer than a delivery is taken as lost:
    // it gets one callback at once, and the next one a period later.
    std::this_thread::sleep_for (std::chrono::milliseconds (3 * period + period / 4));
    TestWaits::pumpUntil ([&] { return ! ticks.at.empty(); }, 20);
    runMessageLoop (20);   // a made-up period would come right after it
    ASSERT_EQ (ticks.at.size(), 1u) << "the missed periods are not made up";

    // Due and on its way, then stopped: it never comes.
    std::this_thread::sleep_for (std::chrono::milliseconds (period + period / 4));
    timer.Stop();
    EXPECT_FALSE (timer.IsRunning());
    runMessageLoop (2 * period);
    EXPECT_EQ (ticks.at.size(), 1u);
}

TEST (SharedTimer, ATimerStoppedByACallbackDeliveredBeforeItIsNotCalled)
{
    int secondCalls = 0;
    std::unique_ptr<SharedTimer> second;
    SharedTimer first ([&] { second.reset(); });
    second = std::make_unique<SharedTimer> ([&] { ++secondCalls; });

    // Started in this order, both due at the same beat: the first goes first and frees the second.
    ASSERT_TRUE (first.Start (SharedTimer::beatMs));
    ASSERT_TRUE (second->Start (SharedTimer::beatMs));
    TestWaits::pumpUntil ([&] { return second == nullptr; }, 300);
    runMessageLoop (300);   // a call of the freed timer already on its way would come meanwhile
    first.Stop();

    EXPECT_EQ (second, nullptr);
    EXPECT_EQ (secondCalls, 0);
}

TEST (SharedTimer, TheThreadEndsWithTheLastTimerAndComesBackWithTheNext)
{
    ASSERT_EQ (timerThreadCount (0), 0) << "a timer of another test still runs";
    {
        SharedTimer a ([] {}), b ([] {});
        ASSERT_TRUE (a.Start (SharedTimer::beatMs));
        ASSERT_TRUE (b.Start (1000));
        EXPECT_EQ (timerThreadCount (2), 1) << "one thread for every timer";
        a.Stop();
        EXPECT_EQ (timerThreadCount (1), 1);
        b.Stop();
        EXPECT_EQ (timerThreadCount (0), 0) << "joined by the last stop";

        int calls = 0;
        SharedTimer again ([&] { ++calls; });
        ASSERT_TRUE (again.Start (SharedTimer::beatMs));
        TestWaits::pumpUntil ([&] { return calls >= 2; }, 200);
        EXPECT_GE (calls, 2);
    }
    EXPECT_EQ (timerThreadCount (0), 0) << "and by the destructor of a running one";
}
