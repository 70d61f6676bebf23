#pragma once

// A case that hangs is ended by CTest's timeout with nothing said about where it hangs. Past
// its limit, this prints the stack of every thread of the process (through gdb, when the
// machine has it) and the end of the plug-in's log, then ends the process, so that the run's
// output tells which wait never ended.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CaseWatchdog : public testing::EmptyTestEventListener
{
public:
    explicit CaseWatchdog (std::chrono::seconds limitPerCase);
    ~CaseWatchdog() override;

    CaseWatchdog (const CaseWatchdog&) = delete;
    CaseWatchdog& operator= (const CaseWatchdog&) = delete;

    // VELLMORIN_CASE_WATCHDOG_SECONDS, when set, else the given limit.
    static std::chrono::seconds limitFromEnvironmentOr (std::chrono::seconds fallback);

    void OnTestStart (const testing::TestInfo& test) override;
    void OnTestEnd (const testing::TestInfo& test) override;

private:
    using Clock = std::chrono::steady_clock;

    void watch();
    [[noreturn]] void reportAndEnd (const std::string& caseName) const;

    const std::chrono::seconds limit;
    std::mutex lock;
    std::condition_variable wake;
    std::optional<Clock::time_point> deadline;   // guarded by lock
    std::string runningCase;                     // guarded by lock
    bool quitting = false;                       // guarded by lock
    std::thread watcher;
};
