#pragma once

// Guards a call that must come back at once, where a fault would hold it for good: when the
// call has not returned within the limit, the test fails and the release step runs, again
// every 100 ms, to free what holds it (the write end of a named pipe opened and closed again
// ends a reader's wait). A call that cannot be freed, such as an endless read that fills the
// memory, ends the process a few seconds later, so that a fault ends the test run instead of
// hanging it or taking the machine's memory. The limit and the few seconds are the release
// build's, scaled for the build (TestDeadlines).
#include "TestDeadlines.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CallWatchdog
{
public:
    CallWatchdog (std::string nameOfTheCall, std::function<void()> releaseStep, int limitMilliseconds = 3000)
        : callName (std::move (nameOfTheCall)),
          release (std::move (releaseStep)),
          limit (TestDeadlines::scaled (limitMilliseconds)),
          watcher ([this] { watch(); })
    {
    }

    // The call has returned.
    ~CallWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            returned = true;
        }
        wake.notify_all();
        watcher.join();
    }

    bool fired() const noexcept { return hasFired; }

    // A release step for a named pipe: its write end opened and closed again lets a reader
    // waiting in its open go on and read the end. Nothing for any other entry.
    static std::function<void()> releasePipe (const juce::File& entry)
    {
        return [path = entry.getFullPathName().toStdString()]
        {
            struct stat info = {};
            if (::stat (path.c_str(), &info) != 0 || ! S_ISFIFO (info.st_mode))
                return;
            const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close (fd);
        };
    }

    CallWatchdog (const CallWatchdog&) = delete;
    CallWatchdog& operator= (const CallWatchdog&) = delete;

private:
    void watch()
    {
        using namespace std::chrono_literals;
        std::unique_lock<std::mutex> lock (mutex);
        if (wake.wait_for (lock, std::chrono::milliseconds (limit), [this] { return returned; }))
            return;

        hasFired = true;
        ADD_FAILURE() << callName << " has not returned after " << limit << " ms";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (TestDeadlines::scaled (5000));
        while (! returned)
        {
            lock.unlock();
            if (release != nullptr)
                release();
            lock.lock();
            if (wake.wait_for (lock, 100ms, [this] { return returned; }))
                return;
            if (std::chrono::steady_clock::now() > giveUp)
            {
                std::fprintf (stderr, "%s never returned: the test process ends\n", callName.c_str());
                std::abort();
            }
        }
    }

    const std::string callName;
    const std::function<void()> release;
    const int limit;
    std::mutex mutex;
    std::condition_variable wake;
    bool returned = false;
    std::atomic<bool> hasFired { false };
    std::thread watcher;   // last: it starts once everything it reads is in place
};
