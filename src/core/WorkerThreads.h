#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

// Starts detached worker threads and counts the live ones, so that their owner can wait,
// bounded, until none is left before it frees what they use.
class WorkerThreads
{
public:
    WorkerThreads() = default;
    WorkerThreads (const WorkerThreads&) = delete;
    WorkerThreads& operator= (const WorkerThreads&) = delete;

    // False when the system could not start the thread; the body then never runs.
    bool start (std::function<void()> body);

    int getLiveCount() const noexcept { return live->load(); }

    // Polls until every worker has returned; false when the deadline (a
    // juce::Time::getMillisecondCounter() value) passed first.
    bool waitForAll (juce::uint32 deadline) const;

private:
    std::shared_ptr<std::atomic<int>> live = std::make_shared<std::atomic<int>> (0);
};

// The juce::Time::getMillisecondCounter() value the given time from now (none below 0).
inline juce::uint32 deadlineIn (int milliseconds)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, milliseconds);
}

// Polls the condition every sleepMs until it is false or the deadline passes; true when it
// ended before the deadline.
bool waitWhile (const std::function<bool()>& condition, int sleepMs, juce::uint32 deadline);
