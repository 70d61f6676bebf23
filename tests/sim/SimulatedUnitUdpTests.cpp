// The simulated unit's UDP side: discovery answers and status datagrams, seen from the
// plug-in's address with plain sockets.
#include "SimTestClient.h"
#include "SimulatedUnit.h"
#include "UnitTextReaders.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace std::chrono_literals;

namespace
{
const std::string discovery = "Ciao Mac ist hier";
constexpr int discoveryPort = 4029;
constexpr int plugInDiscoveryPort = 4028;

// Every answer that arrives within the collection time, by sender address.
std::map<std::string, std::string> collectAnswers (SimTestClient::Udp& socket,
                                                   std::chrono::milliseconds collection = 300ms)
{
    std::map<std::string, std::string> answers;
    while (auto datagram = socket.receive (collection))
        answers[SimSockets::dottedAddress (datagram->sender)] = datagram->data;
    return answers;
}

class SimulatedUnitDiscovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (unit.start()) << unit.lastError();
        ASSERT_TRUE (plugIn.bind (SimTestClient::hostAddress, plugInDiscoveryPort));
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at ("192.0.2.10", "VELMOR 01") };
    SimTestClient::Udp plugIn;
};
}   // namespace

TEST_F (SimulatedUnitDiscovery, BroadcastIsAnsweredFromTheUnitsAddress)
{
    ASSERT_TRUE (plugIn.sendTo (discovery, "192.0.2.255", discoveryPort));
    const auto answers = collectAnswers (plugIn);

    ASSERT_EQ (answers.size(), 1u);
    ASSERT_EQ (answers.count ("192.0.2.10"), 1u);
    EXPECT_EQ (UnitTextReaders::readDiscoveryName (answers.at ("192.0.2.10")), "VELMOR 01");
    EXPECT_LE (answers.at ("192.0.2.10").size(), 512u);
    EXPECT_EQ (unit.discoveryRequestsReceived(), 1);

    // Sent straight to the unit, the request is answered once as well.
    ASSERT_TRUE (plugIn.sendTo (discovery, "192.0.2.10", discoveryPort));
    EXPECT_EQ (collectAnswers (plugIn).size(), 1u);
    EXPECT_EQ (unit.discoveryRequestsReceived(), 2);
}

TEST_F (SimulatedUnitDiscovery, EveryUnitAnswersOneBroadcast)
{
    SimulatedUnit second (SimulatedUnit::Identity::at ("192.0.2.11", "VELMOR 02"));
    SimulatedUnit foreign (SimulatedUnit::Identity::at ("192.0.2.12", "OTHER 03"));
    ASSERT_TRUE (second.start()) << second.lastError();
    ASSERT_TRUE (foreign.start()) << foreign.lastError();

    ASSERT_TRUE (plugIn.sendTo (discovery, "192.0.2.255", discoveryPort));
    const auto answers = collectAnswers (plugIn);

    ASSERT_EQ (answers.size(), 3u);
    EXPECT_EQ (UnitTextReaders::readDiscoveryName (answers.at ("192.0.2.10")), "VELMOR 01");
    EXPECT_EQ (UnitTextReaders::readDiscoveryName (answers.at ("192.0.2.11")), "VELMOR 02");
    EXPECT_EQ (UnitTextReaders::readDiscoveryName (answers.at ("192.0.2.12")), std::nullopt);
    for (const auto* u : { &unit, &second, &foreign })
        EXPECT_EQ (u->discoveryRequestsReceived(), 1);

    // A unicast to an address no unit holds is nobody's request.
    ASSERT_TRUE (plugIn.sendTo (discovery, "192.0.2.40", discoveryPort));
    EXPECT_TRUE (collectAnswers (plugIn).empty());
}

TEST_F (SimulatedUnitDiscovery, OnlyTheExactRequestCountsAndQuietOrCustomUnitsAreHeard)
{
    for (const auto& wrong : { discovery + std::string (1, '\0'), std::string ("ciao mac ist hier"),
                               discovery.substr (0, 16), std::string ("hello") })
        ASSERT_TRUE (plugIn.sendTo (wrong, "192.0.2.255", discoveryPort));
    EXPECT_TRUE (collectAnswers (plugIn).empty());
    EXPECT_EQ (unit.discoveryRequestsReceived(), 0);

    unit.setAnswersDiscovery (false);
    ASSERT_TRUE (plugIn.sendTo (discovery, "192.0.2.255", discoveryPort));
    EXPECT_TRUE (collectAnswers (plugIn).empty());
    EXPECT_EQ (unit.discoveryRequestsReceived(), 1);

    unit.setAnswersDiscovery (true);
    unit.setDiscoveryAnswerText ("{\"type\":\"VELMOR\"}");
    ASSERT_TRUE (plugIn.sendTo (discovery, "192.0.2.255", discoveryPort));
    const auto answers = collectAnswers (plugIn);
    ASSERT_EQ (answers.count ("192.0.2.10"), 1u);
    EXPECT_EQ (answers.at ("192.0.2.10"), "{\"type\":\"VELMOR\"}");

    unit.clearReceived();
    EXPECT_EQ (unit.discoveryRequestsReceived(), 0);
}

TEST (SimulatedUnitStatus, DatagramsFollowTheLastRequesterOrTheGivenTarget)
{
    SimulatedUnit unit (SimulatedUnit::Identity::at ("192.0.2.10", "VELMOR 01"));
    ASSERT_TRUE (unit.start()) << unit.lastError();
    SimTestClient::Udp statusPort;
    ASSERT_TRUE (statusPort.bind (SimTestClient::hostAddress, unit.identity().statusPort));

    // No client known yet: nowhere to send.
    unit.setStatusInterval (30);
    std::this_thread::sleep_for (150ms);
    EXPECT_EQ (unit.statusDatagramsSent(), 0);
    EXPECT_FALSE (statusPort.receive (50ms).has_value());

    // The HTTP client (the plug-in at 192.0.2.1) becomes the target.
    unit.setMovedByHand (4, true);
    ASSERT_TRUE (SimTestClient::get ("192.0.2.10", "/info").closedByUnit);
    int received = 0;
    const auto start = std::chrono::steady_clock::now();
    while (received < 4 && std::chrono::steady_clock::now() - start < 2s)
    {
        const auto datagram = statusPort.receive (200ms);
        ASSERT_TRUE (datagram.has_value());
        EXPECT_EQ (SimSockets::dottedAddress (datagram->sender), "192.0.2.10");
        EXPECT_EQ (datagram->data, unit.statusText());
        const auto status = UnitTextReaders::readStatus (datagram->data);
        ASSERT_TRUE (status.has_value());
        EXPECT_EQ (status->rows[4][4], 1);
        ++received;
    }
    EXPECT_EQ (received, 4);
    EXPECT_LT (std::chrono::steady_clock::now() - start, 1s);   // about 30 ms apart

    // Interval 0 stops them.
    unit.setStatusInterval (0);
    std::this_thread::sleep_for (60ms);
    while (statusPort.receive (10ms))
    {
    }
    EXPECT_FALSE (statusPort.receive (150ms).has_value());

    // An explicit target wins over the last client.
    SimTestClient::Udp elsewhere;
    ASSERT_TRUE (elsewhere.bind ("192.0.2.30", unit.identity().statusPort));
    unit.setStatusTarget ("192.0.2.30");
    unit.setStatusInterval (30);
    const auto redirected = elsewhere.receive (500ms);
    ASSERT_TRUE (redirected.has_value());
    EXPECT_EQ (SimSockets::dottedAddress (redirected->sender), "192.0.2.10");
    EXPECT_FALSE (statusPort.receive (100ms).has_value());
}
