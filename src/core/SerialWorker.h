#pragma once

#include "WorkerThreads.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One long-lived thread that runs the jobs handed to it, one at a time. Work that recurs many
// times a second (a linked instance fetches its unit's status on every timer tick) then costs
// a wake-up each instead of a thread started and ended each.
//
// The thread is a counted worker of the WorkerThreads given, so the owner's wait for its
// workers covers it. It ends on Stop() or with this object, after the job it runs; a job
// holds what it uses, since it may outlast the owner.
class SerialWorker
{
public:
    explicit SerialWorker (WorkerThreads& workersToUse) : workers (workersToUse) {}
    ~SerialWorker() { Stop(); }

    SerialWorker (const SerialWorker&) = delete;
    SerialWorker& operator= (const SerialWorker&) = delete;

    // Hands the job to the thread, started with the first job. False, running nothing, when
    // a job is still waiting for the thread, after Stop(), or when the thread could not be
    // started. Any thread.
    bool Run (std::function<void()> job);

    // The thread ends once the jobs handed over so far have returned; none is taken after.
    // Any thread.
    void Stop();

private:
    struct Line
    {
        std::mutex lock;
        std::condition_variable wake;
        std::optional<std::function<void()>> next;   // guarded by lock
        bool stopping = false;                       // guarded by lock
    };

    static void Serve (Line& line);

    WorkerThreads& workers;
    std::mutex startLock;
    std::shared_ptr<Line> line;   // guarded by startLock; the thread holds it too
};
