#include "StatusPort.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int pollMs = 5;   // how long one waiter sleeps before it looks at the others' catch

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
} // namespace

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
            entry.first = std::shared_ptr<StatusPort> (new StatusPort (port));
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

private:
    const int port;
    std::shared_ptr<StatusPort> receiver;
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

    const auto after = receiver->ReceivedSoFar();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, waitMs);
    std::string text;
    for (;;)
    {
        if (receiver->TakeNewer (sender, after, maximumLength, text))
            return text;

        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return {};
        receiver->WaitReadable ((int) std::min<juce::uint32> (deadline - now, pollMs));
    }
}

std::uint64_t StatusPort::ReceivedSoFar()
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

bool StatusPort::TakeNewer (const std::string& sender, std::uint64_t after, int maximumLength, std::string& text)
{
    const std::lock_guard<std::mutex> guard (lock);
    Drain (maximumLength);

    const auto found = latest.find (sender);
    if (found == latest.end() || found->second.number <= after)
        return false;

    text = found->second.text;
    return true;
}

// Everything waiting on the socket, kept as the newest datagram of each sender. A datagram
// that is too long is kept as an empty one: it says the unit sent something unusable.
void StatusPort::Drain (int maximumLength)
{
    std::vector<char> buffer ((size_t) maximumLength + 1);
    while (socket.waitReadable (0, {}) == PlatformNetwork::Wait::ready)
    {
        std::uint32_t from = 0;
        const int length = socket.receiveFrom (buffer.data(), (int) buffer.size(), from);
        if (length < 0)
            return;

        std::string text;
        if (length <= maximumLength)
        {
            text.assign (buffer.data(), (size_t) length);
            if (const auto zero = text.find ('\0'); zero != std::string::npos)
                text.resize (zero);
        }
        latest[PlatformNetwork::formatIPv4 (from)] = { std::move (text), ++received };
    }
}

bool StatusPort::WaitReadable (int milliseconds)
{
    return socket.waitReadable (milliseconds, {}) == PlatformNetwork::Wait::ready;
}
