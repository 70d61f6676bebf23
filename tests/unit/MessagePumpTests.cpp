// The message loop that the tests' and the benchmarks' waits turn (tests/MessagePump.h) runs its
// time by the monotonic clock, whatever a time server does to the wall clock meanwhile. The
// program's own gettimeofday below steps the wall clock that JUCE reads.
#include "MessagePump.h"
#include "TestDeadlines.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
// Added to the real wall clock that this program's gettimeofday reports: zero but while a case
// below has stepped the clock.
std::atomic<std::int64_t> wallClockStepUs { 0 };

std::int64_t realWallClockUs()
{
    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    return (std::int64_t) now.tv_sec * 1000000 + now.tv_nsec / 1000;
}
}   // namespace

// JUCE reads the wall clock (Time::currentTimeMillis) through gettimeofday. JUCE is compiled
// into this program, so this definition comes before the C library's for every call of its.
extern "C" int gettimeofday (struct timeval* tv, void* tz) noexcept
{
    const auto us = realWallClockUs() + wallClockStepUs.load();
    tv->tv_sec = (time_t) (us / 1000000);
    tv->tv_usec = (suseconds_t) (us % 1000000);
    if (tz != nullptr)
        std::memset (tz, 0, sizeof (struct timezone));
    return 0;
}

namespace
{
using std::chrono::milliseconds;

// The wall clock stepped as a time server would step it: at the start of a pump (by the first
// message the pump dispatches, once it has taken its deadline) or from another thread a while
// later. The clock is put back when this ends, and after giveUpAfter of the monotonic clock, so
// that a pump that goes by the wall clock ends and fails its case instead of running for the
// step.
class SteppedWallClock
{
public:
    SteppedWallClock (milliseconds step, milliseconds after, milliseconds giveUpAfter)
    {
        const auto stepUs = (std::int64_t) step.count() * 1000;
        if (after == milliseconds::zero())
            juce::MessageManager::callAsync (
                [stepUs, stillArmed = armed]
                {
                    if (*stillArmed)
                        wallClockStepUs = stepUs;
                });

        stepper = std::thread (
            [this, stepUs, after, giveUpAfter]
            {
                std::unique_lock<std::mutex> hold (lock);
                if (after > milliseconds::zero() && ! wake.wait_for (hold, after, [this] { return ended; }))
                    wallClockStepUs = stepUs;
                if (! wake.wait_for (hold, giveUpAfter, [this] { return ended; }))
                    wallClockStepUs = 0;
            });
    }

    ~SteppedWallClock()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            ended = true;
        }
        wake.notify_all();
        stepper.join();
        *armed = false;   // a step still on its way to the message thread never comes
        wallClockStepUs = 0;
    }

    SteppedWallClock (const SteppedWallClock&) = delete;
    SteppedWallClock& operator= (const SteppedWallClock&) = delete;

    // How far the wall clock that JUCE reads stands from the real one now.
    static double stepSeenByJuceMs()
    {
        return (double) juce::Time::currentTimeMillis() - (double) realWallClockUs() / 1000.0;
    }

private:
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    const std::shared_ptr<std::atomic<bool>> armed = std::make_shared<std::atomic<bool>> (true);
    std::thread stepper;
};

double monotonicMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
}   // namespace

// An hour forward used to end a wait at once; an hour back held it for the hour, printing
// nothing. Either way the pump runs its own time, by the monotonic clock, and the wall clock
// JUCE reads has really moved (the case would prove nothing otherwise).
TEST (MessagePump, RunsItsTimeByTheMonotonicClockWhenTheWallClockSteps)
{
    constexpr double pumpMs = 200.0;
    const auto giveUpAfter = milliseconds (TestDeadlines::scaled (10000));
    constexpr auto hour = std::chrono::duration_cast<milliseconds> (std::chrono::hours (1));

    struct Case
    {
        const char* name;
        milliseconds step, after;   // after zero: by the pump's first message
    };
    const Case cases[] = {
        { "an hour forward at the start", hour, milliseconds (0) },
        { "an hour forward during the pump", hour, milliseconds (50) },
        { "an hour back at the start", -hour, milliseconds (0) },
        { "an hour back during the pump", -hour, milliseconds (50) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NEAR (SteppedWallClock::stepSeenByJuceMs(), 0.0, 1000.0) << "a step of an earlier case remained";

        SteppedWallClock clock (c.step, c.after, giveUpAfter);
        const auto start = monotonicMs();
        MessagePump::runFor (pumpMs);
        const auto ran = monotonicMs() - start;

        EXPECT_NEAR (SteppedWallClock::stepSeenByJuceMs(), (double) c.step.count(), 1000.0)
            << "JUCE's wall clock was not stepped (or was put back, after " << ran << " ms)";
        EXPECT_GE (ran, pumpMs);
        EXPECT_LT (ran, (double) giveUpAfter.count()) << "the pump ran on by the wall clock";
    }

    EXPECT_NEAR (SteppedWallClock::stepSeenByJuceMs(), 0.0, 1000.0) << "the wall clock was not put back";
}
