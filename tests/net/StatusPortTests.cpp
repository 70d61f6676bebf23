// The status port's table of senders, which lasts as long as the port stays bound: two
// instances that take turns at one port may keep it bound all session, while whoever else
// sends to it is remembered. Raw sockets stand in for the senders, inside the private test
// network, where 192.0.2.10 to .49 and .100 to .199 sit on the loopback interface.
#include "NetTestSupport.h"
#include "core/WorkerThreads.h"
#include "link/StatusPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace NetTestSupport;

namespace
{
constexpr int sharedStatusPort = 4100;
constexpr int longestDatagram = 512;

std::vector<std::string> strangerAddresses()
{
    std::vector<std::string> addresses;
    for (int host = 11; host <= 49; ++host)
        addresses.push_back ("192.0.2." + std::to_string (host));
    for (int host = 100; host <= 199; ++host)
        addresses.push_back ("192.0.2." + std::to_string (host));
    return addresses;
}

bool isKept (const std::string& sender)
{
    const auto kept = StatusPort::KeptSenders (sharedStatusPort);
    return std::find (kept.begin(), kept.end(), sender) != kept.end();
}

// Sends from the sender until the condition holds; false when it did not within 5 s.
bool sendUntil (const RawUdp& sender, const std::string& text, const std::function<bool()>& condition)
{
    return waitWhile (
        [&]
        {
            sender.sendTo (text, plugInAddress, sharedStatusPort);
            return ! condition();
        },
        5, deadlineIn (5000));
}
}   // namespace

TEST (StatusPortTable, PastItsBoundTheLeastRecentSendersGoAndAWaiterStillHearsItsUnit)
{
    const std::string ownUnitAddress = "192.0.2.10";
    const auto strangers = strangerAddresses();
    ASSERT_GT (strangers.size(), StatusPort::mostSendersKept + 50);
    std::vector<std::unique_ptr<RawUdp>> senders;
    for (const auto& address : strangers)
    {
        senders.push_back (std::make_unique<RawUdp> (address, 0));
        ASSERT_TRUE (senders.back()->isBound()) << address;
    }

    // An instance waits for its unit all through, which keeps the port bound.
    std::atomic<bool> heard { false };
    std::string status;
    std::thread instance (
        [&]
        {
            status = StatusPort::Receive (sharedStatusPort, ownUnitAddress, 20000, longestDatagram);
            heard = true;
        });

    // The first stranger is heard once the instance reads the port; the others follow, each
    // once, and the last is heard once everything before it was read.
    ASSERT_TRUE (sendUntil (*senders.front(), "first", [&] { return isKept (strangers.front()); }));
    for (size_t i = 1; i + 1 < senders.size(); ++i)
        ASSERT_TRUE (senders[i]->sendTo ("stranger", plugInAddress, sharedStatusPort)) << strangers[i];
    ASSERT_TRUE (sendUntil (*senders.back(), "last", [&] { return isKept (strangers.back()); }));

    const std::vector<std::string> mostRecent (strangers.end() - (std::ptrdiff_t) StatusPort::mostSendersKept,
                                               strangers.end());
    EXPECT_EQ (StatusPort::KeptSenders (sharedStatusPort), mostRecent);

    RawUdp unit (ownUnitAddress, 0);
    ASSERT_TRUE (unit.isBound());
    EXPECT_TRUE (sendUntil (unit, "{\"status\":1}", [&] { return heard.load(); }));
    instance.join();
    EXPECT_EQ (status, "{\"status\":1}");

    EXPECT_TRUE (StatusPort::KeptSenders (sharedStatusPort).empty()) << "nobody waits, yet the port is held";
}
