#include "SerialWorker.h"

bool SerialWorker::Run (std::function<void()> job)
{
    std::shared_ptr<Line> target;
    {
        const std::lock_guard<std::mutex> hold (startLock);
        if (line == nullptr)
        {
            auto started = std::make_shared<Line>();
            if (! workers.start ([started] { Serve (*started); }))
                return false;
            line = std::move (started);
        }
        target = line;
    }

    {
        const std::lock_guard<std::mutex> hold (target->lock);
        if (target->stopping || target->next.has_value())
            return false;
        target->next = std::move (job);
    }
    target->wake.notify_one();
    return true;
}

void SerialWorker::Stop()
{
    std::shared_ptr<Line> target;
    {
        const std::lock_guard<std::mutex> hold (startLock);
        if (line == nullptr)
            line = std::make_shared<Line>();   // nothing starts after a stop
        target = line;
    }

    {
        const std::lock_guard<std::mutex> hold (target->lock);
        target->stopping = true;
    }
    target->wake.notify_one();
}

// The thread sleeps until a job or the stop comes: no time-out to look at, since both are
// signalled. A job handed over before the stop still runs, so whatever its owner waits for
// (a busy flag the job clears) ends.
void SerialWorker::Serve (Line& line)
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> hold (line.lock);
            line.wake.wait (hold, [&line] { return line.next.has_value() || line.stopping; });
            if (! line.next.has_value())
                return;
            job = std::move (*line.next);
            line.next.reset();
        }
        job();
    }
}
