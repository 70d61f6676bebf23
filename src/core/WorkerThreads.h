#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

// The worker threads of one plug-in instance: started detached and counted, so that the
// instance's close can wait, bounded, until none is left before it frees what they use. The
// instance makes one and hands it to every part that starts workers; it outlives them all.
class WorkerThreads
{
public:
    // Closing an instance must never hold the host up for long, whatever a worker is doing.
    static constexpr int closeBoundMs = 1000;

    WorkerThreads() = default;
    WorkerThreads (const WorkerThreads&) = delete;
    WorkerThreads& operator= (const WorkerThreads&) = delete;

    // False when the system could not start the thread, or once closed; the body then never
    // runs.
    bool start (std::function<void()> body);

    int getLiveCount() const noexcept { return live->load(); }

    // Polls until every worker has returned; false when the deadline (a
    // juce::Time::getMillisecondCounter() value) passed first.
    bool waitForAll (juce::uint32 deadline) const;

    // The instance's close, called by whichever of its parts is torn down first; a later call
    // returns at once. No worker starts after it, and it returns once every worker has
    // returned: past the deadline it logs how many still run and waits on without one.
    void close (juce::uint32 deadline, const std::string& productName);

private:
    std::shared_ptr<std::atomic<int>> live = std::make_shared<std::atomic<int>> (0);
    std::atomic<bool> closed { false };
};

// The juce::Time::getMillisecondCounter() value the given time from now (none below 0).
inline juce::uint32 deadlineIn (int milliseconds)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, milliseconds);
}

// Polls the condition every sleepMs until it is false or the deadline passes; true when it
// ended before the deadline.
bool waitWhile (const std::function<bool()>& condition, int sleepMs, juce::uint32 deadline);
