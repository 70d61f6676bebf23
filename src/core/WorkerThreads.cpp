#include "WorkerThreads.h"

#include "Log.h"

#include <limits>
#include <system_error>

namespace
{
// The pool this thread works for, if any: a close called on one of its own workers must not
// wait for that worker.
thread_local const void* poolOfThisThread = nullptr;
}   // namespace

WorkerThreads::~WorkerThreads()
{
    std::vector<Worker> left;
    {
        const std::lock_guard<std::mutex> hold (lock);
        closed = true;
        left.swap (threads);
    }
    joinAllBut (left, std::this_thread::get_id());
}

bool WorkerThreads::start (std::function<void()> body)
{
    const std::lock_guard<std::mutex> hold (lock);
    // A close takes the list under the same lock, so it either joins this worker or is seen here.
    if (closed)
        return false;

    joinEndedThreads();
    threads.reserve (threads.size() + 1);   // the push below cannot fail with a thread running
    auto ended = std::make_shared<std::atomic<bool>> (false);
    shared->live.fetch_add (1);
    try
    {
        std::thread thread (
            [state = shared, ended, task = std::move (body)]() mutable
            {
                poolOfThisThread = state.get();
                task();
                task = nullptr;   // the job's captures go as part of its work
                state->live.fetch_sub (1);
                ended->store (true);
            });
        threads.push_back ({ std::move (thread), std::move (ended) });
        return true;
    }
    catch (const std::system_error&)
    {
        shared->live.fetch_sub (1);
        return false;
    }
}

// A thread that says it ended has only its own end left to run: joining it is a moment's wait.
void WorkerThreads::joinEndedThreads()
{
    for (auto worker = threads.begin(); worker != threads.end();)
    {
        if (worker->ended->load())
        {
            worker->thread.join();
            worker = threads.erase (worker);
        }
        else
        {
            ++worker;
        }
    }
}

int WorkerThreads::getUnjoinedCount() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return (int) threads.size();
}

bool WorkerThreads::waitForAll (juce::uint32 deadline) const
{
    return waitWhile ([this] { return getLiveCount() > 0; }, 1, deadline);
}

void WorkerThreads::close (juce::uint32 deadline, const std::string& productName)
{
    const bool onWorker = poolOfThisThread == shared.get();
    if (onWorker)
    {
        // Its own thread, and those of the pool, are joined by the close of the host's thread
        // or the pool's end, which wait for this one and which it must not wait for.
        {
            const std::lock_guard<std::mutex> hold (lock);
            closed = true;
        }
        shared->closingOnWorkers.fetch_add (1);
        waitForJobs (deadline, productName, true);
        shared->closingOnWorkers.fetch_sub (1);
        return;
    }

    const std::lock_guard<std::mutex> oneAtATime (closeLock);
    std::vector<Worker> taken;
    {
        const std::lock_guard<std::mutex> hold (lock);
        closed = true;
        taken.swap (threads);
    }
    waitForJobs (deadline, productName, false);
    joinAllBut (taken, std::this_thread::get_id());
}

// On a worker, the jobs of the workers that are themselves in a close are not waited for.
void WorkerThreads::waitForJobs (juce::uint32 deadline, const std::string& productName, bool onWorker) const
{
    const auto running = [this, onWorker]
    { return shared->live.load() - (onWorker ? shared->closingOnWorkers.load() : 0); };
    if (waitWhile ([&running] { return running() > 0; }, 1, deadline))
        return;

    // Every worker ends by itself (the quit flag ends the requests; a picture being decoded is
    // finished): the host may unload the plug-in's code as soon as the close returns, so a
    // worker still running it would crash the host. Waiting longer is the lesser harm.
    writeLog (0, "Worker threads still running at close: " + juce::String (running()), __FILE__, __LINE__, productName);
    constexpr auto noDeadline = std::numeric_limits<juce::uint32>::max();
    waitWhile ([&running] { return running() > 0; }, 1, noDeadline);
}

void WorkerThreads::joinAllBut (std::vector<Worker>& workers, std::thread::id own)
{
    for (auto& worker : workers)
    {
        if (worker.thread.get_id() == own)
            worker.thread.detach();   // it ends by itself, right after the close it is in
        else
            worker.thread.join();
    }
    workers.clear();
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
