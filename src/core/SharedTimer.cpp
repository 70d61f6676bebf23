#include "SharedTimer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// The module's one thread that waits for the timers, and the message that brings their
// callbacks to the message thread.
class SharedTimer::Beat
{
public:
    static Beat& Get()
    {
        static Beat beat;
        return beat;
    }

    ~Beat()
    {
        // Only a timer never stopped leaves the thread running this long.
        std::thread ending;
        {
            const std::lock_guard<std::mutex> hold (lock);
            ++generation;
            ending = std::move (thread);
        }
        wake.notify_all();
        if (ending.joinable())
            ending.join();
    }

    bool Add (SharedTimer& timer, int periodMs);
    void Remove (SharedTimer& timer);

    bool IsRunning (const SharedTimer& timer)
    {
        const std::lock_guard<std::mutex> hold (lock);
        return timer.running;
    }

private:
    struct Delivery final : juce::MessageManager::MessageBase
    {
        void messageCallback() override { Get().Deliver(); }
    };

    Beat() = default;

    void Run (std::uint64_t ownGeneration);
    void MarkDue (Clock::time_point now, Clock::time_point& nextWake);
    void Deliver();

    static Clock::time_point FirstDue (Clock::time_point now, Clock::duration period);
    static Clock::time_point NextDue (const SharedTimer& timer, Clock::time_point now);

    std::mutex lock;   // guards what follows and every timer's schedule
    std::condition_variable wake;
    std::vector<SharedTimer*> timers;
    std::uint64_t generation = 0;   // a thread runs while this is the number it was started with
    std::thread thread;
    bool deliveryOnItsWay = false;
    Clock::time_point deliveryPostedAt;
    const juce::MessageManager::MessageBase::Ptr delivery = new Delivery();
};

namespace
{
constexpr std::chrono::milliseconds beat { SharedTimer::beatMs };
// A message not delivered by then is taken as lost (some hosts' modal loops drop messages),
// as JUCE's timer takes it, and posted again.
constexpr std::chrono::milliseconds deliveryLostAfter { 300 };
}   // namespace

//==============================================================================
SharedTimer::SharedTimer (std::function<void()> callbackToRun) : callback (std::move (callbackToRun))
{
}

SharedTimer::~SharedTimer()
{
    Beat::Get().Remove (*this);
}

bool SharedTimer::Start (int periodMs)
{
    return Beat::Get().Add (*this, periodMs);
}

void SharedTimer::Stop()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    Beat::Get().Remove (*this);
}

bool SharedTimer::IsRunning() const
{
    return Beat::Get().IsRunning (*this);
}

//==============================================================================
bool SharedTimer::Beat::Add (SharedTimer& timer, int periodMs)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        timer.period = std::chrono::milliseconds (std::max (1, periodMs));
        timer.due = FirstDue (Clock::now(), timer.period);
        timer.awaitsDelivery = false;
        if (! timer.running)
            timers.push_back (&timer);
        timer.running = true;

        if (! thread.joinable())
        {
            // A message posted before the last timer stopped may have gone with the message
            // manager that a closing module shut down.
            deliveryOnItsWay = false;
            try
            {
                thread = std::thread ([this, own = ++generation] { Run (own); });
            }
            catch (const std::system_error&)
            {
                timers.erase (std::find (timers.begin(), timers.end(), &timer));
                timer.running = false;
                return false;
            }
        }
    }
    wake.notify_all();   // the new timer may be due before the thread's next wake-up
    return true;
}

void SharedTimer::Beat::Remove (SharedTimer& timer)
{
    std::thread ending;
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (! timer.running)
            return;
        timer.running = false;
        timer.awaitsDelivery = false;
        timers.erase (std::find (timers.begin(), timers.end(), &timer));
        if (! timers.empty())
            return;

        ++generation;
        ending = std::move (thread);
    }
    // The thread never waits for the message thread, so the one that holds it can wait here.
    wake.notify_all();
    if (ending.joinable())
        ending.join();
}

void SharedTimer::Beat::Run (std::uint64_t ownGeneration)
{
    juce::Thread::setCurrentThreadName ("Vellmorin timer");
    std::unique_lock<std::mutex> hold (lock);
    while (generation == ownGeneration)
    {
        auto nextWake = Clock::time_point::max();
        MarkDue (Clock::now(), nextWake);
        if (nextWake == Clock::time_point::max())
            wake.wait (hold);
        else
            wake.wait_until (hold, nextWake);
    }
}

// Called under the lock. One message carries every timer due; while it is on its way, a timer
// due again is not marked twice.
void SharedTimer::Beat::MarkDue (Clock::time_point now, Clock::time_point& nextWake)
{
    bool anyDue = false;
    for (auto* timer : timers)
    {
        if (timer->due <= now)
        {
            timer->awaitsDelivery = true;
            timer->due = NextDue (*timer, now);
            anyDue = true;
        }
        nextWake = std::min (nextWake, timer->due);
    }

    // Without a message manager nothing is posted; the next due timer tries again.
    if (anyDue && (! deliveryOnItsWay || now - deliveryPostedAt >= deliveryLostAfter))
    {
        deliveryOnItsWay = delivery->post();
        deliveryPostedAt = now;
    }
}

// Message thread. A callback may stop (and free) a timer whose turn comes after it, or start
// one: each is looked up again just before its turn.
void SharedTimer::Beat::Deliver()
{
    std::vector<SharedTimer*> due;
    {
        const std::lock_guard<std::mutex> hold (lock);
        deliveryOnItsWay = false;
        for (auto* timer : timers)
            if (timer->awaitsDelivery)
                due.push_back (timer);
    }

    for (auto* timer : due)
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            if (std::find (timers.begin(), timers.end(), timer) == timers.end() || ! timer->awaitsDelivery)
                continue;
            timer->awaitsDelivery = false;
        }
        timer->callback();
    }
}

// On the beats' grid when the period is whole beats, so that such timers wake together.
SharedTimer::Clock::time_point SharedTimer::Beat::FirstDue (Clock::time_point now, Clock::duration period)
{
    const auto first = now + period;
    if (period % beat != Clock::duration::zero())
        return first;

    const auto beats = (first.time_since_epoch() + beat - Clock::duration (1)) / beat;
    return Clock::time_point (beats * std::chrono::duration_cast<Clock::duration> (beat));
}

// The next due time of the timer's own rhythm after now: a thread held up does not catch up
// with the callbacks it missed.
SharedTimer::Clock::time_point SharedTimer::Beat::NextDue (const SharedTimer& timer, Clock::time_point now)
{
    const auto missed = (now - timer.due) / timer.period;
    return timer.due + (missed + 1) * timer.period;
}
