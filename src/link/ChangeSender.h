#pragma once

#include "core/WorkerThreads.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class GlobalData;
class TCPIP;

// The line of control requests from one instance to its unit: one request on its way at a
// time, sent by one thread that lives as long as the instance, and what became of each
// request for the message thread to collect. A request counts as delivered only when the
// unit answered it; one that failed (refused, no reply in time) is reported as failed, and
// its values stay the owner's to send again.
//
// The thread is one of its owner's counted workers: it ends on Stop() (or, at the latest
// half a second after, on the quit flag GlobalData::GetPleaseExit), and its owner's wait for
// its workers covers it. GlobalData's SendBusy is set while a request is on its way.
class ChangeSender
{
public:
    enum class Outcome
    {
        none,
        answered,
        failed
    };

    // A reply that takes longer than this counts as none: a unit answers a change in
    // milliseconds, and a request held by a silent unit must not hold the next one for long.
    static constexpr int replyTimeoutMs = 1000;

    // Message thread. Starts the thread; null when the system could not start it.
    static std::shared_ptr<ChangeSender> Start (WorkerThreads& workers, std::shared_ptr<TCPIP> client,
                                                std::shared_ptr<GlobalData> globalData, std::string productName);

    // A request is on its way. Any thread.
    bool Busy() const noexcept { return busy.load(); }

    // Hands the request to the thread; false, sending nothing, while one is on its way.
    // Message thread.
    bool Send (std::string request);

    // What became of the last request, once, after it ended; none before. Message thread.
    Outcome TakeOutcome() noexcept { return outcome.exchange (Outcome::none); }

    // Ends the thread once its request, if any, has ended. Any thread.
    void Stop();

    ChangeSender (std::shared_ptr<TCPIP> client, std::shared_ptr<GlobalData> globalData, std::string productName);

private:
    void Run();

    const std::shared_ptr<TCPIP> tcpip;
    const std::shared_ptr<GlobalData> globalData;
    const std::string product;

    std::mutex lock;
    std::condition_variable wake;
    std::optional<std::string> next;   // guarded by lock
    bool stopping = false;             // guarded by lock
    std::atomic<bool> busy { false };
    std::atomic<Outcome> outcome { Outcome::none };
};
