/*
 * A gtest listener arms a deadline when each case starts and clears it when the case ends. A
 * background thread sleeps on a condition variable until the deadline or a change. When a deadline
 * passes uncleared, it prints every thread's stack and the tail of the log, then exits with status
 * 1.
 */
#include "CaseWatchdog.h"

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace
{
constexpr int stackDumpBoundSeconds = 120;   // gdb itself may hang on a stuck process
constexpr int logLinesShown = 80;

// gdb, started by this process, attaches to it: with Yama's ptrace rules a child may trace its
// parent only when the parent allows it.
void printEveryThreadsStack()
{
    const auto gdb = juce::File ("/usr/bin/gdb");
    if (! gdb.existsAsFile())
    {
        std::cerr << "(no /usr/bin/gdb on this machine: no stacks)\n";
        return;
    }

    ::prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const auto pid = std::to_string (::getpid());
    // The child sends gdb's output to stderr. The pending alarm survives exec and kills gdb after
    // stackDumpBoundSeconds, and status 127 marks an exec that failed.
    const auto child = ::fork();
    if (child == 0)
    {
        ::dup2 (STDERR_FILENO, STDOUT_FILENO);
        ::alarm (stackDumpBoundSeconds);
        ::execl ("/usr/bin/gdb", "gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "thread apply all bt", nullptr);
        ::_exit (127);
    }
    if (child > 0)
        ::waitpid (child, nullptr, 0);
}

void printTheEndOfThePluginsLog()
{
    juce::StringArray lines;
    lines.addLines (TestEnvironment::pluginsLog());
    // Keeps the last 80 lines. With 200 lines, removeRange(0, 120) drops the first 120; with fewer
    // than 80 the count is negative and nothing is removed.
    lines.removeRange (0, lines.size() - logLinesShown);
    std::cerr << "--- the end of the plug-in's log ---\n" << lines.joinIntoString ("\n") << "\n";
}
}   // namespace

CaseWatchdog::CaseWatchdog (std::chrono::seconds limitPerCase) : limit (limitPerCase), watcher ([this] { watch(); })
{
}

CaseWatchdog::~CaseWatchdog()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        quitting = true;
    }
    wake.notify_all();
    watcher.join();
}

std::chrono::seconds CaseWatchdog::limitFromEnvironmentOr (std::chrono::seconds fallback)
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("VELLMORIN_CASE_WATCHDOG_SECONDS", {});
    // Text that is not a positive integer, such as "0", "-5" or a word, leaves the fallback.
    return text.getIntValue() > 0 ? std::chrono::seconds (text.getIntValue()) : fallback;
}

void CaseWatchdog::OnTestStart (const testing::TestInfo& test)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        deadline = Clock::now() + limit;
        runningCase = std::string (test.test_suite_name()) + "." + test.name();
    }
    // The wake-up makes a watcher asleep without a deadline start waiting for the new one.
    wake.notify_all();
}

void CaseWatchdog::OnTestEnd (const testing::TestInfo&)
{
    const std::lock_guard<std::mutex> hold (lock);
    deadline.reset();
}

void CaseWatchdog::watch()
{
    std::unique_lock<std::mutex> hold (lock);
    while (! quitting)
    {
        if (! deadline)
        {
            // A spurious or early wake just goes round the loop and checks the deadline again.
            wake.wait (hold);
        }
        else if (Clock::now() < *deadline)
        {
            wake.wait_until (hold, *deadline);
        }
        else
        {
            // The name is copied and the lock released, so calls to the listener on other threads
            // do not block while the report runs.
            const auto name = runningCase;
            hold.unlock();
            reportAndEnd (name);
        }
    }
}

void CaseWatchdog::reportAndEnd (const std::string& caseName) const
{
    std::cerr << "\n*** " << caseName << " still runs after " << limit.count()
              << " s: it waits for something that does not come. Every thread's stack:\n";
    std::cerr.flush();
    printEveryThreadsStack();
    printTheEndOfThePluginsLog();
    std::cerr << "*** " << caseName << " ended by the watchdog\n";
    std::cerr.flush();
    // _exit skips destructors and atexit handlers, so every C stream is flushed first.
    std::fflush (nullptr);
    ::_exit (1);
}
