#include "WorkerThreads.h"

#include "Log.h"

#include <limits>
#include <system_error>
#include <thread>

bool WorkerThreads::start (std::function<void()> body)
{
    auto counter = live;
    // Counted before the look at the flag, so that a close either waits for this worker or
    // is seen here.
    counter->fetch_add (1);
    if (closed.load())
    {
        counter->fetch_sub (1);
        return false;
    }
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

void WorkerThreads::close (juce::uint32 deadline, const std::string& productName)
{
    closed = true;
    if (waitForAll (deadline))
        return;

    // Every worker ends by itself (the quit flag ends the requests; a picture being decoded is
    // finished): the host may unload the plug-in's code as soon as the close returns, so a
    // worker still running it would crash the host. Waiting longer is the lesser harm.
    writeLog (0, "Worker threads still running at close: " + juce::String (getLiveCount()), __FILE__, __LINE__, productName);
    constexpr auto noDeadline = std::numeric_limits<juce::uint32>::max();
    waitForAll (noDeadline);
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
