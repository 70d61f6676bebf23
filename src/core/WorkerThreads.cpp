#include "WorkerThreads.h"

#include <system_error>
#include <thread>

bool WorkerThreads::start (std::function<void()> body)
{
    auto counter = live;
    counter->fetch_add (1);
    try
    {
        // The counter is shared with the thread, so decrementing it never touches a freed owner.
        std::thread ([counter, task = std::move (body)]
                     {
                         task();
                         counter->fetch_sub (1);
                     })
            .detach();
        return true;
    }
    catch (const std::system_error&)
    {
        counter->fetch_sub (1);
        return false;
    }
}

bool WorkerThreads::waitForAll (juce::uint32 deadline) const
{
    return waitWhile ([this] { return live->load() > 0; }, 1, deadline);
}

bool waitWhile (const std::function<bool()>& condition, int sleepMs, juce::uint32 deadline)
{
    while (condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (sleepMs);
    }
    return true;
}
