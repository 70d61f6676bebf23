/*
 * Sends control requests to the unit on one worker thread. Send puts a request into the optional
 * slot under the mutex and wakes the thread; Run takes it out, sends it with GetSite outside the
 * lock and records whether the unit answered. The atomic busy flag, set by Send and cleared by Run
 * after each request, keeps one request in flight at a time, and GlobalData's SendBusy follows it.
 */
#include "ChangeSender.h"

#include "TCPIP.h"

#include "core/GlobalData.h"
#include "core/Log.h"

#include <chrono>

namespace
{
// The quit flag is nobody's to signal: a waiting thread looks at it this often, in case its
// owner never called Stop().
constexpr auto changeSenderQuitLook = std::chrono::milliseconds (500);
}   // namespace

ChangeSender::ChangeSender (std::shared_ptr<TCPIP> client, std::shared_ptr<GlobalData> globalDataToUse,
                            std::string productName)
    : tcpip (std::move (client)),
      globalData (std::move (globalDataToUse)),
      product (std::move (productName))
{
}

std::shared_ptr<ChangeSender> ChangeSender::Start (WorkerThreads& workers, std::shared_ptr<TCPIP> client,
                                                   std::shared_ptr<GlobalData> globalData, std::string productName)
{
    auto sender = std::make_shared<ChangeSender> (std::move (client), std::move (globalData), std::move (productName));
    // The thread keeps the sender alive for as long as it runs.
    if (! workers.start ([sender] { sender->Run(); }))
        return nullptr;
    return sender;
}

bool ChangeSender::Send (std::string request)
{
    // exchange tests and sets in one step, so of two callers racing here only one gets past.
    if (busy.exchange (true))
        return false;

    globalData->SetSendBusy (true);
    {
        const std::lock_guard<std::mutex> hold (lock);
        next = std::move (request);
    }
    wake.notify_one();
    return true;
}

void ChangeSender::Stop()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
    }
    wake.notify_one();
}

void ChangeSender::Run()
{
    VELLMORIN_LOG (0, "Send Knobs Thread started", product);
    for (;;)
    {
        std::string request;
        {
            std::unique_lock<std::mutex> hold (lock);
            // The predicate ignores spurious wakeups; with no request and no stop, the wait
            // returns after half a second so the global quit flag is looked at.
            wake.wait_for (hold, changeSenderQuitLook, [this] { return next.has_value() || stopping; });
            if (stopping || globalData->GetPleaseExit())
                break;
            // A timeout with nothing to send goes back to waiting.
            if (! next.has_value())
                continue;
            request = std::move (*next);
            next.reset();
        }

        std::string reply;
        const bool answered = tcpip->GetSite (request, true, reply, replyTimeoutMs) == TCPIP::SiteResult::received;
        // The outcome is stored before busy clears, so a caller that sees Busy() false finds the
        // outcome already there.
        outcome = answered ? Outcome::answered : Outcome::failed;
        globalData->SetSendBusy (false);
        busy = false;
    }
    // A request handed over but not yet taken when the loop ends is not sent; clearing busy here
    // still leaves Busy() false afterwards.
    globalData->SetSendBusy (false);
    busy = false;
    VELLMORIN_LOG (0, "Send Knobs Thread ended", product);
}
