// A host unloads a plug-in's module right after the close of its last instance (JUCE's VST2
// hosting and plug-in scanners do): a worker thread must have run its last instruction of
// the module's code by then. Shown with a module that holds only the worker pool, in a child
// process, so that a crash fails this test alone.
#include "BuiltPlugins.h"
#include "core/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
constexpr int slowEndMs = 300;
std::atomic<long> slowWorkerThread { 0 };

void rememberSlowWorker (long threadId)
{
    slowWorkerThread = threadId;
}

[[noreturn]] void endChild (int code, const std::string& why)
{
    if (! why.empty())
        std::fprintf (stderr, "%s\n", why.c_str());
    std::fflush (stderr);
    ::_exit (code);
}

bool threadIsGone (long threadId)
{
    return ! juce::File ("/proc/self/task/" + juce::String (threadId)).exists();
}

// Loads the module, starts a worker whose capture takes its time to go, closes the pool and
// unloads the module at once; exits 0 once that worker is gone and the process still lives.
[[noreturn]] void closeAndUnloadAtOnce()
{
    void* module = ::dlopen (BuiltPlugins::unloadedWorkersModule, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        endChild (2, std::string ("the module did not load: ") + ::dlerror());

    const auto open = reinterpret_cast<void (*)()> (::dlsym (module, "vellmorinWorkersOpen"));
    const auto start =
        reinterpret_cast<bool (*) (int, void (*) (long))> (::dlsym (module, "vellmorinWorkersStartSlowToEnd"));
    const auto close = reinterpret_cast<void (*)()> (::dlsym (module, "vellmorinWorkersClose"));
    if (open == nullptr || start == nullptr || close == nullptr)
        endChild (2, "the module lacks an entry point");

    open();
    if (! start (slowEndMs, rememberSlowWorker))
        endChild (2, "no worker started");
    if (! waitWhile ([] { return slowWorkerThread == 0; }, 1, deadlineIn (5000)))
        endChild (2, "the worker never ran");

    close();
    ::dlclose (module);
    if (::dlopen (BuiltPlugins::unloadedWorkersModule, RTLD_NOW | RTLD_NOLOAD) != nullptr)
        endChild (2, "the module stayed loaded after its close: the test shows nothing");

    // A worker still in the module's code dies here, and the process with it.
    if (! waitWhile ([] { return ! threadIsGone (slowWorkerThread); }, 1, deadlineIn (5000)))
        endChild (3, "the worker still runs");
    endChild (0, {});
}
}   // namespace

TEST (WorkerThreadsUnload, TheModuleUnloadedRightAfterTheCloseRunsNoMoreCode)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (closeAndUnloadAtOnce(), testing::ExitedWithCode (0), "");
}
