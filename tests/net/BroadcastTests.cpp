// Discovery and status reception against simulated units (and raw sockets for floods and
// exact datagram sizes), inside the private test network: vtest0 (192.0.2.1/24) is the one
// broadcast interface, the units sit on the loopback interface.
#include "NetTestSupport.h"
#include "link/Broadcast.h"
#include "link/UnitProtocol.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

using namespace NetTestSupport;
using Fault = SimulatedUnit::Fault;

namespace
{
// The subnet broadcast address of vtest0's /24. BroadcastToInterface is given it directly, so only
// that one interface is asked.
const std::uint32_t vtestBroadcast = 0xC00002FFu;   // 192.0.2.255
constexpr int statusPort = 4100;

// Pads numbers below 10 to two digits, so unit 3 is named "...03" and unit 12 is "...12". These
// are the names that GetAnswerName must give back.
std::string nameOf (int unit)
{
    return std::string ("VELMOR ") + (unit < 10 ? "0" : "") + std::to_string (unit);
}

std::string addressOf (int unit)
{
    return "192.0.2." + std::to_string (10 + unit);
}

// Units 0 to count - 1, at 192.0.2.10 and on, each named after its number.
std::vector<std::unique_ptr<SimulatedUnit>> startUnits (int count)
{
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    for (int i = 0; i < count; ++i)
    {
        auto identity = SimulatedUnit::Identity::at (addressOf (i), nameOf (i));
        // Every unit reports status on the same port, which the BroadcastStatus tests give to
        // SetStatusPort.
        identity.statusPort = statusPort;
        units.push_back (std::make_unique<SimulatedUnit> (identity));
        // This is EXPECT rather than ASSERT, so a unit that fails to start is reported and the
        // loop still starts the rest.
        EXPECT_TRUE (units.back()->start()) << units.back()->lastError();
    }
    return units;
}

// Holds the constants, the shared data and a Broadcast, as one plug-in instance holds them.
// Members are initialised in declaration order, so the data is built from the constants and the
// Broadcast from both.
struct ListeningInstance
{
    std::shared_ptr<const ProductConstants> constants = std::make_shared<ProductConstants>();
    std::shared_ptr<GlobalData> data =
        std::make_shared<GlobalData> (constants.get(), SafeAndLoad::GuiSettingsWriter (constants.get()));
    Broadcast broadcast { constants->GetShortName(), data };

    // Answer indexes run from 1 to GetAnswerCount. A set makes the comparison ignore the order in
    // which answers arrived.
    std::set<std::pair<std::string, std::string>> answers() const
    {
        std::set<std::pair<std::string, std::string>> found;
        for (int i = 1; i <= broadcast.GetAnswerCount(); ++i)
            found.insert ({ broadcast.GetAnswerName (i), broadcast.GetAnswerIp (i) });
        return found;
    }

    // The addresses that Broadcast copied into the shared data, indexed from 1 like the answers.
    std::set<std::string> sharedAddresses() const
    {
        std::set<std::string> found;
        for (int i = 1; i <= data->GetBroadcastCount(); ++i)
            found.insert (data->GetBroadcastIp (i));
        return found;
    }
};
}   // namespace

TEST (BroadcastDiscovery, FindsEveryUnitThatAnswersOnTheOneInterface)
{
    // The counts cover no answer, a single one, a few, and a dozen.
    for (const int count : { 0, 1, 3, 12 })
    {
        SCOPED_TRACE (testing::Message() << count << " units");
        const auto units = startUnits (count);
        ListeningInstance instance;
        // Only log text written after this point is searched, so an earlier iteration's lines
        // cannot satisfy the checks.
        const auto logBefore = CoreTestSupport::logText().size();

        // This call also returns 1 when the source port is taken (see ATakenPortSendsNothing). So
        // the result does not tell whether any answer came.
        EXPECT_EQ (instance.broadcast.BroadcastToAllInterfaces(), 1);

        std::set<std::pair<std::string, std::string>> expected;
        std::set<std::string> addresses;
        for (int i = 0; i < count; ++i)
        {
            expected.insert ({ nameOf (i), addressOf (i) });
            addresses.insert (addressOf (i));
            // One datagram, on vtest0: the loopback interface, where the units live, gets none.
            EXPECT_EQ (units[(size_t) i]->discoveryRequestsReceived(), 1);
        }
        EXPECT_EQ (instance.broadcast.GetAnswerCount(), count);
        EXPECT_EQ (instance.answers(), expected);
        EXPECT_EQ (instance.data->GetBroadcastCount(), count);
        EXPECT_EQ (instance.sharedAddresses(), addresses);
        // The last answer's address is one of the units' addresses exactly when there are units.
        // With none it matches no unit.
        EXPECT_EQ (count > 0, addresses.count (instance.broadcast.GetLastAnswerIp()) == 1);
        // The running flag must be cleared by the time the call returns.
        EXPECT_FALSE (instance.data->GetBroadcastRunning());

        const auto log = CoreTestSupport::logText().substr (logBefore);
        EXPECT_NE (log.find ("1:::Start Broadcast To All Interfaces:::Broadcast:::"), std::string::npos);
        EXPECT_NE (log.find ("1:::Ended Broadcast To All Interfaces:::Broadcast:::"), std::string::npos);
    }
}

TEST (BroadcastDiscovery, ForeignAnswersDoNotCount)
{
    const auto units = startUnits (5);
    units[1]->setDiscoveryAnswerText ("{\"name\"}");                   // no name at all
    units[2]->setDiscoveryAnswerText ("{\"name\":\"OTHERBOX 01\"}");   // another product
    units[3]->setDiscoveryAnswerText ("VELMOR 03");                    // no colon, no quotes
    units[4]->setDiscoveryAnswerText ("{\"name\":\"VELMOR 04");        // no closing quote
    ListeningInstance instance;

    instance.broadcast.BroadcastToAllInterfaces();

    // Only unit 0's well-formed answer counts; the four malformed or foreign ones are dropped.
    ASSERT_EQ (instance.broadcast.GetAnswerCount(), 1);
    EXPECT_EQ (instance.broadcast.GetAnswerName (1), nameOf (0));
    EXPECT_EQ (instance.broadcast.GetAnswerIp (1), addressOf (0));
    EXPECT_EQ (instance.data->GetBroadcastCount(), 1);
    // An index past the answer count gives an empty name rather than failing.
    EXPECT_EQ (instance.broadcast.GetAnswerName (2), "");
}

// Units are told apart by their addresses: many senders fill the lists and no more, and the
// repeats of one sender count once whatever name they carry.
TEST (BroadcastDiscovery, AFloodOfAnswersFillsTheListsAndNoMore)
{
    constexpr int senders = 100;   // 192.0.2.100 to 192.0.2.199 of the private test network
    // Plays the unit's side. It listens on the port that discovery requests go to, and the
    // request's sender port tells where answers go back.
    RawUdp hearing ("0.0.0.0", UnitProtocol::discoveryTargetPort, true);
    std::vector<std::unique_ptr<RawUdp>> answering;
    for (int i = 0; i < senders; ++i)
    {
        // Each sender has an address of its own, so Broadcast sees 100 distinct addresses.
        answering.push_back (std::make_unique<RawUdp> ("192.0.2." + std::to_string (100 + i), 5000));
        ASSERT_TRUE (answering.back()->isBound());
    }
    ASSERT_TRUE (hearing.isBound());

    std::thread unit (
        [&]
        {
            sockaddr_in sender {};
            // If no request comes within 2000, the thread sends nothing; the count checks then
            // fail instead of the test hanging.
            if (! hearing.receive (2000, &sender))
                return;
            for (int i = 0; i < senders; ++i)
            {
                // Each sender answers twice under different names, e.g. sender 7 as 14 and 15.
                // Only deduplication by address keeps one of them.
                for (int repeat = 0; repeat < 2; ++repeat)
                    answering[(size_t) i]->sendTo ("{\"name\":\"VELMOR " + std::to_string (i * 2 + repeat) + "\"}",
                                                   plugInAddress, ntohs (sender.sin_port));
                // Pauses after senders 9, 19, …, 99, splitting the 200 datagrams into ten bursts
                // of 20.
                if (i % 10 == 9)
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    ListeningInstance instance;

    instance.broadcast.BroadcastToAllInterfaces();
    unit.join();

    // The count stops at maxAnswers, and index maxAnswers + 1 gives an empty name.
    EXPECT_EQ (instance.broadcast.GetAnswerCount(), Broadcast::maxAnswers);
    EXPECT_EQ (instance.answers().size(), (size_t) Broadcast::maxAnswers);
    EXPECT_EQ (instance.sharedAddresses().size(), (size_t) Broadcast::maxAnswers);
    EXPECT_EQ (instance.data->GetBroadcastCount(), Broadcast::maxAnswers);
    EXPECT_EQ (instance.broadcast.GetAnswerName (Broadcast::maxAnswers + 1), "");
}

// Two units with the factory's name are two units.
TEST (BroadcastDiscovery, TwoUnitsWithOneNameAreBothFound)
{
    const auto units = startUnits (2);
    // Unit 1 answers with unit 0's name. Both are kept because their addresses differ.
    units[1]->setDiscoveryAnswerText ("{\"name\":\"" + nameOf (0) + "\"}");
    ListeningInstance instance;

    instance.broadcast.BroadcastToAllInterfaces();

    ASSERT_EQ (instance.broadcast.GetAnswerCount(), 2);
    EXPECT_EQ (instance.sharedAddresses(), (std::set<std::string> { addressOf (0), addressOf (1) }));
    EXPECT_EQ (instance.broadcast.GetAnswerName (1), nameOf (0));
    EXPECT_EQ (instance.broadcast.GetAnswerName (2), nameOf (0));
}

TEST (BroadcastDiscovery, AnOversizedAnswerIsAFailedReceive)
{
    const auto units = startUnits (1);
    units[0]->setFault (Fault::oversizedDatagrams);   // a valid answer padded beyond 512 bytes
    ListeningInstance instance;

    // An answer longer than the receive limit makes the call return -5 and is not counted, not
    // even cut short.
    EXPECT_EQ (instance.broadcast.BroadcastToInterface (vtestBroadcast), -5);
    EXPECT_EQ (instance.broadcast.GetAnswerCount(), 0);
}

TEST (BroadcastDiscovery, ATakenPortSendsNothing)
{
    const auto units = startUnits (1);
    // Another socket already holds the port that discovery sends from.
    RawUdp otherProgram ("0.0.0.0", UnitProtocol::discoverySourcePort);
    ASSERT_TRUE (otherProgram.isBound());
    ListeningInstance instance;

    const auto start = std::chrono::steady_clock::now();
    // A taken source port makes a single interface return 10 at once. Going over all interfaces
    // still returns 1, and both calls finish within 500.
    EXPECT_EQ (instance.broadcast.BroadcastToInterface (vtestBroadcast), 10);
    EXPECT_EQ (instance.broadcast.BroadcastToAllInterfaces(), 1);
    EXPECT_LT (millisecondsSince (start), 500);

    EXPECT_EQ (instance.broadcast.GetAnswerCount(), 0);
    EXPECT_FALSE (instance.data->GetBroadcastRunning());
    // Gives a late datagram time to arrive before checking that the unit received none.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (units[0]->discoveryRequestsReceived(), 0);
}

TEST (BroadcastDiscovery, DiscoveriesOfTwoInstancesTakeTurns)
{
    const auto units = startUnits (3);
    ListeningInstance first, second;

    // Both instances search at the same time. Each still gets all three answers, and each unit
    // sees two separate requests, one per instance.
    std::thread other ([&] { second.broadcast.BroadcastToAllInterfaces(); });
    first.broadcast.BroadcastToAllInterfaces();
    other.join();

    EXPECT_EQ (first.broadcast.GetAnswerCount(), 3);
    EXPECT_EQ (second.broadcast.GetAnswerCount(), 3);
    EXPECT_EQ (first.answers(), second.answers());
    EXPECT_EQ (units[0]->discoveryRequestsReceived(), 2);
}

TEST (BroadcastDiscovery, QuitRequestEndsTheWaitAndTheTurnTaking)
{
    ListeningInstance busy, closing;
    std::thread search ([&] { busy.broadcast.BroadcastToAllInterfaces(); });
    // Lets busy start its search before closing begins to wait for its turn.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    // This one waits for the other's turn, then for answers; the quit request ends both.
    std::thread waiting ([&] { closing.broadcast.BroadcastToAllInterfaces(); });
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_TRUE (closing.data->GetBroadcastRunning());
    const auto quit = std::chrono::steady_clock::now();
    // Only closing is asked to quit. It must leave both the wait for its turn and the wait for
    // answers within 200, while busy goes on.
    closing.data->SetPleaseExit();
    waiting.join();
    EXPECT_LT (millisecondsSince (quit), 200);
    EXPECT_FALSE (closing.data->GetBroadcastRunning());

    busy.data->SetPleaseExit();
    search.join();
    EXPECT_FALSE (busy.data->GetBroadcastRunning());
}

TEST (BroadcastStatus, OnlyTheLinkedUnitsDatagramsWithinTheLimit)
{
    const auto units = startUnits (1);
    auto& unit = *units[0];
    unit.setStatusTarget (plugInAddress);
    // The interval is set to 5.
    unit.setStatusInterval (5);
    ListeningInstance instance;
    instance.data->SetStatusPort (statusPort);

    // The linked address is set first because ReceiveStatus keeps only datagrams from that
    // address.
    const auto receive = [&] (const std::string& linkedAddress)
    {
        instance.data->SetDeviceIp (linkedAddress);
        return instance.broadcast.ReceiveStatus();
    };

    const auto status = receive (addressOf (0));
    EXPECT_EQ (status, unit.statusText());
    EXPECT_TRUE (UnitProtocol::ReadStatusText (status).complete);

    EXPECT_EQ (receive (addressOf (1)), "");   // well-formed, but from another address

    // An oversized status datagram gives an empty result, not a truncated one.
    unit.setFault (Fault::oversizedDatagrams);
    EXPECT_EQ (receive (addressOf (0)), "");
    unit.setFault (Fault::none);

    {
        // While another socket holds the status port, the receive gives an empty result.
        RawUdp otherProgram ("0.0.0.0", statusPort);
        ASSERT_TRUE (otherProgram.isBound());
        EXPECT_EQ (receive (addressOf (0)), "");
    }

    // A status port of 0 gives an empty result.
    instance.data->SetStatusPort (0);
    EXPECT_EQ (receive (addressOf (0)), "");
}

// A unit that sends far more often than the linked one must not keep its datagrams out.
TEST (BroadcastStatus, AnotherUnitsDatagramsOnTheSamePortArePassedOver)
{
    const auto units = startUnits (2);
    units[0]->setStatusTarget (plugInAddress);
    // Unit 0 sends at interval 1 and the linked unit 1 at interval 10. Every fetch must still
    // return unit 1's text.
    units[0]->setStatusInterval (1);
    units[1]->setStatusTarget (plugInAddress);
    units[1]->setStatusInterval (10);
    ListeningInstance instance;
    instance.data->SetStatusPort (statusPort);
    instance.data->SetDeviceIp (addressOf (1));

    for (int fetch = 0; fetch < 10; ++fetch)
        EXPECT_EQ (instance.broadcast.ReceiveStatus(), units[1]->statusText()) << "fetch " << fetch;
}

// Two instances of one host linked to one unit wait on its port at the same moments: each
// hears the unit, and an instance linked to another unit on that port hears only its own.
TEST (BroadcastStatus, InstancesWaitingOnOnePortEachHearTheirUnit)
{
    const auto units = startUnits (2);
    for (auto& unit : units)
    {
        unit->setStatusTarget (plugInAddress);
        unit->setStatusInterval (10);
    }
    std::array<ListeningInstance, 3> instances;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i].data->SetStatusPort (statusPort);
        // Instances 0 and 1 are linked to unit 0 and instance 2 to unit 1.
        instances[i].data->SetDeviceIp (addressOf (i < 2 ? 0 : 1));
    }

    std::array<int, 3> heard {};
    std::vector<std::thread> fetchers;
    for (size_t i = 0; i < instances.size(); ++i)
        fetchers.emplace_back (
            [&, i]
            {
                // Each thread compares against the status text of the unit its instance is linked
                // to.
                const auto expected = units[i < 2 ? 0 : 1]->statusText();
                for (int fetch = 0; fetch < 20; ++fetch)
                    heard[i] += instances[i].broadcast.ReceiveStatus() == expected ? 1 : 0;
            });
    for (auto& fetcher : fetchers)
        fetcher.join();

    // At least 18 of 20 fetches must match, allowing two misses per instance.
    for (size_t i = 0; i < instances.size(); ++i)
        EXPECT_GE (heard[i], 18) << "instance " << i << " heard its unit " << heard[i] << " times of 20";

    // Nobody waits any more: the port is free for another program again.
    RawUdp otherProgram ("0.0.0.0", statusPort);
    // Binding succeeds only if no ReceiveStatus call still holds the port after returning.
    EXPECT_TRUE (otherProgram.isBound());
}

TEST (BroadcastStatus, DatagramSizesAtTheLimit)
{
    // A raw socket sends as the linked device from 192.0.2.12. No simulated unit runs in this
    // test.
    RawUdp unit ("192.0.2.12", 4029);
    ASSERT_TRUE (unit.isBound());
    ListeningInstance instance;
    instance.data->SetStatusPort (statusPort);
    instance.data->SetDeviceIp ("192.0.2.12");

    // A datagram of exactly the longest allowed size arrives whole. One byte more gives an empty
    // result.
    const std::string longest (UnitProtocol::longestStatusDatagram, 's');
    const struct
    {
        std::string sent;
        std::string received;
    } cases[] = {
        { longest, longest },
        { longest + "s", "" },
        { std::string ("{\"knobs\"\0tail", 13), "{\"knobs\"" },   // up to the first zero byte
    };
    for (const auto& c : cases)
    {
        std::atomic<bool> done { false };
        // The sender repeats every 5 until ReceiveStatus returns, so a receive that starts after a
        // send still gets a later copy. Setting done ends the loop before the join.
        std::thread sender (
            [&]
            {
                while (! done)
                {
                    unit.sendTo (c.sent, plugInAddress, statusPort);
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            });
        EXPECT_EQ (instance.broadcast.ReceiveStatus(), c.received) << c.sent.size() << " bytes";
        done = true;
        sender.join();
    }
}
