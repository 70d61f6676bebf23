#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The worker threads of one plug-in instance: each is kept and joined, so that the instance's
// close returns only once every thread has run its last instruction of the plug-in's code (the
// job, its captures, the thread's own end): the host may unload the module right after. The
// instance makes one and hands it to every part that starts workers; it outlives them all.
class WorkerThreads
{
public:
    // Closing an instance must never hold the host up for long, whatever a worker is doing.
    static constexpr int closeBoundMs = 1000;

    WorkerThreads() = default;
    WorkerThreads (const WorkerThreads&) = delete;
    WorkerThreads& operator= (const WorkerThreads&) = delete;

    // Joins any thread a close has not (an owner closes first, with its product's log).
    ~WorkerThreads();

    // False when the system could not start the thread, or once closed; the body then never
    // runs. Any thread; lets go of the threads that have ended since the last start.
    bool start (std::function<void()> body);

    // The workers whose job, captures included, has not yet ended.
    int getLiveCount() const noexcept { return shared->live.load(); }

    // The threads kept to be joined: the live ones and those that ended since the last start.
    int getUnjoinedCount() const;

    // Polls until every worker's job, captures included, has ended; false when the deadline
    // (a juce::Time::getMillisecondCounter() value) passed first.
    bool waitForAll (juce::uint32 deadline) const;

    // The instance's close, called by whichever of its parts is torn down first; a later call
    // returns at once. No worker starts after it, and it returns once every worker thread has
    // ended: past the deadline it logs how many still run and waits on without one. Called on
    // one of these workers (nothing does so today: the owners go on the host's thread), it
    // waits only for the other workers' jobs, and the owner's close or the pool's end joins
    // the threads; the pool's end on a worker lets that worker's own thread end by itself.
    void close (juce::uint32 deadline, const std::string& productName);

private:
    // What the threads share with the pool, so that a thread never touches a freed owner.
    struct Shared
    {
        std::atomic<int> live { 0 };
        std::atomic<int> closingOnWorkers { 0 };   // workers of this pool inside its close
    };

    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    void joinEndedThreads();   // under lock
    void waitForJobs (juce::uint32 deadline, const std::string& productName, bool onWorker) const;
    static void joinAllBut (std::vector<Worker>& workers, std::thread::id own);

    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    mutable std::mutex lock;
    std::vector<Worker> threads;   // guarded by lock
    bool closed = false;           // guarded by lock
    std::mutex closeLock;          // a second close returns only after the one under way
};

// The juce::Time::getMillisecondCounter() value the given time from now (none below 0).
inline juce::uint32 deadlineIn (int milliseconds)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, milliseconds);
}

// Polls the condition every sleepMs until it is false or the deadline passes; true when it
// ended before the deadline.
bool waitWhile (const std::function<bool()>& condition, int sleepMs, juce::uint32 deadline);
