// A module that holds nothing but an instance's worker pool, loaded and unloaded as a host
// loads and unloads a plug-in: WorkerThreadsUnloadTests starts a worker whose end is slow,
// closes the pool and unloads the module at once. Only these entry points leave the module
// (unloaded-workers-exports.map), so that unloading it really takes its code away.
#include "core/WorkerThreads.h"

#include <memory>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::unique_ptr<WorkerThreads> pool;

// Its destructor runs on the worker after the job returned, in this module's code.
struct SlowToGo
{
    explicit SlowToGo (int milliseconds) : endMs (milliseconds) {}
    ~SlowToGo() { juce::Thread::sleep (endMs); }
    const int endMs;
};
}   // namespace

extern "C"
{
    void vellmorinWorkersOpen()
    {
        pool = std::make_unique<WorkerThreads>();
    }

    // The worker tells its thread's id to the loader, then ends, its capture taking endMs to go.
    bool vellmorinWorkersStartSlowToEnd (int endMs, void (*started) (long threadId))
    {
        const auto capture = std::make_shared<SlowToGo> (endMs);
        return pool->start ([capture, started] { started ((long) ::syscall (SYS_gettid)); });
    }

    void vellmorinWorkersClose()
    {
        pool->close (deadlineIn (WorkerThreads::closeBoundMs), "Vellmorin");
        pool.reset();
    }
}
