#include "StatusPort.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
// The ports being waited on, with the count of their waiters. Taking and letting go are one
// locked step, so a port is never bound anew while its last waiter still holds it.
struct OpenPorts
{
    std::mutex lock;
    std::map<int, std::pair<std::shared_ptr<StatusPort>, int>> ports;
};

OpenPorts& openPorts()
{
    static OpenPorts open;
    return open;
}
}   // namespace

// One waiter's hold on its port.
class StatusPortUse
{
public:
    explicit StatusPortUse (int portNumber) : port (portNumber)
    {
        auto& open = openPorts();
        const std::lock_guard<std::mutex> guard (open.lock);
        auto& entry = open.ports[port];
        if (entry.first == nullptr)
        {
            entry.first = std::shared_ptr<StatusPort> (new StatusPort (port));
            boundNow = true;
        }
        ++entry.second;
        receiver = entry.first;
    }

    ~StatusPortUse()
    {
        auto& open = openPorts();
        const std::lock_guard<std::mutex> guard (open.lock);
        const auto found = open.ports.find (port);
        if (found != open.ports.end() && --found->second.second == 0)
            open.ports.erase (found);   // the last waiter closes the socket, still under the lock
        receiver.reset();
    }

    StatusPort& operator*() const noexcept { return *receiver; }
    StatusPort* operator->() const noexcept { return receiver.get(); }

    // This waiter bound the port: nobody read it before.
    bool BoundNow() const noexcept { return boundNow; }

private:
    const int port;
    std::shared_ptr<StatusPort> receiver;
    bool boundNow = false;
};

//==============================================================================
StatusPort::StatusPort (int port)
{
    bound = socket.isOpen() && socket.bindToPort (port);
}

std::string StatusPort::Receive (int port, const std::string& sender, int waitMs, int maximumLength)
{
    if (port < 1 || port > 65535 || ! PlatformNetwork::startup())
        return {};

    const StatusPortUse receiver (port);
    if (! receiver->IsBound())
        return {};

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, waitMs);
    std::string text;
    std::unique_lock<std::mutex> hold (receiver->lock);
    // Its sender's entry stays while it waits, however many others send; it goes before the
    // lock is let go.
    struct Waiting
    {
        Waiting (StatusPort& portToUse, const std::string& senderToKeep) : port (portToUse), sender (senderToKeep)
        {
            ++port.waitersFor[sender];
        }
        ~Waiting()
        {
            if (const auto found = port.waitersFor.find (sender);
                found != port.waitersFor.end() && --found->second == 0)
                port.waitersFor.erase (found);
        }
        StatusPort& port;
        const std::string& sender;
    };
    const Waiting waiting (*receiver, sender);
    const auto after = receiver->received;
    // A waiter sleeping on the socket reads what is there as soon as it is there: only one
    // thread at a time uses the socket. A socket bound a moment ago is read once the wait
    // finds it readable, which it does at once when something came meanwhile.
    if (! receiver->socketWatched && ! receiver.BoundNow())
        receiver->Drain (maximumLength);
    for (;;)
    {
        if (receiver->TakeNewer (sender, after, text))
            return text;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return {};
        receiver->WaitForDatagram (hold, deadline, maximumLength);
    }
}

// Called under the lock.
bool StatusPort::TakeNewer (const std::string& sender, std::uint64_t after, std::string& text) const
{
    const auto found = latest.find (sender);
    if (found == latest.end() || found->second.number <= after)
        return false;

    text = found->second.text;
    return true;
}

// Called under the lock, which it lets go while it sleeps. The first waiter sleeps on the
// socket and reads what came; the others sleep until it did, or until it stopped waiting and
// one of them takes its place. Every wait ends by the deadline.
void StatusPort::WaitForDatagram (std::unique_lock<std::mutex>& hold, std::uint32_t deadline, int maximumLength)
{
    const auto now = juce::Time::getMillisecondCounter();
    if (now >= deadline)
        return;
    const auto left = (int) (deadline - now);
    if (socketWatched)
    {
        drained.wait_for (hold, std::chrono::milliseconds (left));
        return;
    }

    socketWatched = true;
    hold.unlock();
    socket.waitReadable (left, {});
    hold.lock();
    socketWatched = false;
    Drain (maximumLength);
    drained.notify_all();
}

// Called under the lock. Everything waiting on the socket, kept as the newest datagram of
// each sender. A datagram that is too long is kept as an empty one: it says the unit sent
// something unusable.
void StatusPort::Drain (int maximumLength)
{
    buffer.resize ((size_t) maximumLength + 1);
    for (;;)
    {
        std::uint32_t from = 0;
        const int length = socket.receiveFrom (buffer.data(), (int) buffer.size(), from);
        if (length < 0)
            return;   // nothing left: the socket does not block

        std::string text;
        if (length <= maximumLength)
        {
            text.assign (buffer.data(), (size_t) length);
            if (const auto zero = text.find ('\0'); zero != std::string::npos)
                text.resize (zero);
        }
        Keep (PlatformNetwork::formatIPv4 (from), std::move (text));
    }
}

// Called under the lock.
void StatusPort::Keep (const std::string& sender, std::string text)
{
    latest[sender] = { std::move (text), ++received };
    if (latest.size() > mostSendersKept)
        ForgetLeastRecent();
}

// Called under the lock. A waiter takes only what came after its wait began, so the least
// recent entry is the one least likely to be taken; none that somebody waits for goes.
void StatusPort::ForgetLeastRecent()
{
    auto leastRecent = latest.end();
    for (auto entry = latest.begin(); entry != latest.end(); ++entry)
    {
        const bool waitedFor = waitersFor.find (entry->first) != waitersFor.end();
        if (! waitedFor && (leastRecent == latest.end() || entry->second.number < leastRecent->second.number))
            leastRecent = entry;
    }
    if (leastRecent != latest.end())
        latest.erase (leastRecent);
}

std::vector<std::string> StatusPort::KeptSenders (int port)
{
    std::vector<std::pair<std::uint64_t, std::string>> byArrival;
    {
        // Under the ports' lock, so that this look never holds a port bound past its last
        // waiter; a waiter takes the port's own lock without it.
        auto& open = openPorts();
        const std::lock_guard<std::mutex> guard (open.lock);
        const auto found = open.ports.find (port);
        if (found == open.ports.end())
            return {};

        auto& receiver = *found->second.first;
        const std::lock_guard<std::mutex> hold (receiver.lock);
        for (const auto& [sender, kept] : receiver.latest)
            byArrival.emplace_back (kept.number, sender);
    }
    std::sort (byArrival.begin(), byArrival.end());
    std::vector<std::string> senders;
    for (auto& entry : byArrival)
        senders.push_back (std::move (entry.second));
    return senders;
}
