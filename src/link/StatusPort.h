#pragma once

#include "platform/PlatformNetwork.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The units' status datagrams on one UDP port, shared by every instance of the process that
// waits on that port at the same moment. Two instances of one host linked to one unit (the
// engineer shared it knowingly) would otherwise take turns at a port that one of them holds
// nearly always, and the other would never hear its unit.
//
// The port is bound only while somebody waits on it, as a single waiter would bind it, so
// between fetches another program may use it. One waiter at a time sleeps on the socket until
// a datagram comes; the others sleep until it has read one, so a waiter wakes once a datagram
// rather than in short slices.
class StatusPort
{
public:
    // The first datagram from the sender that arrives after the call began, at most
    // maximumLength bytes, waited for up to waitMs; an empty text without one, when a
    // datagram is too long, or when the port cannot be bound. Any thread.
    static std::string Receive (int port, const std::string& sender, int waitMs, int maximumLength);

    // The senders whose newest datagram the port keeps, least recent first; none while nobody
    // waits on it. Any thread.
    static std::vector<std::string> KeptSenders (int port);

    // Two instances that take turns at one port may keep it bound all session, while whoever
    // sends to it (other units on the network, a port scan) gets an entry: past this many
    // senders the least recent is forgotten. A sender somebody waits for is never forgotten.
    static constexpr std::size_t mostSendersKept = 64;

private:
    struct Latest
    {
        std::string text;
        std::uint64_t number = 0;
    };

    explicit StatusPort (int port);

    bool IsBound() const noexcept { return bound; }
    bool TakeNewer (const std::string& sender, std::uint64_t after, std::string& text) const;
    void WaitForDatagram (std::unique_lock<std::mutex>& hold, std::uint32_t deadline, int maximumLength);
    void Drain (int maximumLength);
    void Keep (const std::string& sender, std::string text);
    void ForgetLeastRecent();

    PlatformNetwork::Socket socket { PlatformNetwork::Socket::Kind::udp };
    bool bound = false;

    std::mutex lock;                   // guards what follows; the socket is read under it
    std::condition_variable drained;   // a waiter read the socket, or stopped waiting on it
    bool socketWatched = false;        // a waiter sleeps on the socket
    std::map<std::string, Latest> latest;
    std::map<std::string, int> waitersFor;   // the senders being waited for, with their waiters
    std::uint64_t received = 0;
    std::vector<char> buffer;

    friend class StatusPortUse;
};
