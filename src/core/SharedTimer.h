#pragma once

#include <chrono>
#include <functional>

// A timer whose callback runs on the message thread, as a juce::Timer's does, waited for by
// one thread that every SharedTimer of the module shares. A juce::Timer costs its timer thread
// two or three wake-ups on every callback (it waits for each one to be delivered); this thread
// wakes once for each moment a timer is due, and posts one message for every timer due then.
//
// Timers whose periods are whole beats (40 ms, the processor's tick) fall on one module-wide
// grid of beats, so an instance's timers, and the ticks of all instances, share their
// wake-ups. A timer that finds its callback still undelivered when it is due again is not
// queued twice: a busy message thread gets one callback, as with a juce::Timer.
//
// The thread runs while any timer runs and is joined by the Stop() of the last one: the host
// may unload the module as soon as its last instance has closed.
class SharedTimer
{
public:
    static constexpr int beatMs = 40;

    // The callback runs on the message thread.
    explicit SharedTimer (std::function<void()> callback);
    ~SharedTimer();   // stops it

    SharedTimer (const SharedTimer&) = delete;
    SharedTimer& operator= (const SharedTimer&) = delete;

    // Starts or restarts the timer: the first callback comes one period from now, or up to
    // one beat later for a period of whole beats. False when the module's timer thread could
    // not be started (no callback comes then). Any thread.
    bool Start (int periodMs);

    // On the message thread, or with its lock held: once it returns, the callback does not
    // run again until the next Start().
    void Stop();

    bool IsRunning() const;

private:
    using Clock = std::chrono::steady_clock;
    class Beat;
    friend class Beat;

    const std::function<void()> callback;

    // Guarded by the module's lock.
    Clock::duration period {};
    Clock::time_point due {};
    bool running = false;
    bool awaitsDelivery = false;   // due, its message on the way to the message thread
};
