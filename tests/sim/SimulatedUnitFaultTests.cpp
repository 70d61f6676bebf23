// Each fault mode of the simulated unit does what the plug-in's failure paths need to see.
#include "SimTestClient.h"
#include "SimulatedUnit.h"
#include "UnitTextReaders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fault = SimulatedUnit::Fault;

namespace
{
class SimulatedUnitFaults : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (unit.start()) << unit.lastError(); }

    SimulatedUnit unit { SimulatedUnit::Identity {} };   // at 192.0.2.10
    const std::string address = "192.0.2.10";
};
}   // namespace

TEST_F (SimulatedUnitFaults, SilentHoldsTheConnectionUntilStopWhichStaysPrompt)
{
    unit.setFault (Fault::silent);
    SimTestClient::OpenConnection first, second;
    ASSERT_TRUE (first.open (address));
    ASSERT_TRUE (first.sendRequest ("/info"));
    ASSERT_TRUE (second.open (address));   // a held connection does not block the next
    ASSERT_TRUE (second.sendRequest ("/dinfo"));

    EXPECT_EQ (first.readFor (300ms), std::string());
    EXPECT_FALSE (first.closedByUnit());
    EXPECT_EQ (unit.receivedRequests().size(), 2u);

    const auto before = Clock::now();
    unit.stop();
    EXPECT_LT (Clock::now() - before, 200ms);
    EXPECT_EQ (first.readFor (500ms), std::nullopt);
    EXPECT_TRUE (first.closedByUnit());
}

TEST_F (SimulatedUnitFaults, SlowAnswersInFullAfterTheDelay)
{
    unit.setFault (Fault::slow);
    unit.setSlowReplyMs (300);
    const auto before = Clock::now();
    const auto result = SimTestClient::get (address, "/info", 2s);
    const auto took = Clock::now() - before;

    EXPECT_GE (took, 300ms);
    EXPECT_LT (took, 1500ms);
    EXPECT_TRUE (result.closedByUnit);
    EXPECT_TRUE (UnitTextReaders::readStatus (result.reply).has_value());
}

TEST_F (SimulatedUnitFaults, RefusingListensOnNothingUntilTheFaultIsCleared)
{
    unit.setFault (Fault::refusing);
    SimTestClient::HttpResult result;
    for (int attempt = 0; attempt < 20 && (attempt == 0 || result.connected); ++attempt)
    {
        std::this_thread::sleep_for (30ms);   // the server closes its listener on its next pass
        result = SimTestClient::get (address, "/info", 300ms);
    }
    EXPECT_FALSE (result.connected);
    EXPECT_EQ (result.connectError, ECONNREFUSED);

    // A unit started while refusing binds nothing on port 80 at all.
    SimulatedUnit refusing (SimulatedUnit::Identity { "192.0.2.11" });
    refusing.setFault (Fault::refusing);
    ASSERT_TRUE (refusing.start()) << refusing.lastError();
    EXPECT_EQ (SimTestClient::get ("192.0.2.11", "/info", 300ms).connectError, ECONNREFUSED);

    unit.setFault (Fault::none);
    std::this_thread::sleep_for (100ms);
    EXPECT_TRUE (SimTestClient::get (address, "/info").closedByUnit);
}

TEST_F (SimulatedUnitFaults, ClosingEarlyClosesCleanlyWithoutAByte)
{
    unit.setFault (Fault::closingEarly);
    const auto result = SimTestClient::get (address, "/info");
    EXPECT_TRUE (result.connected);
    EXPECT_TRUE (result.closedByUnit);
    EXPECT_FALSE (result.reset);
    EXPECT_TRUE (result.reply.empty());
    ASSERT_EQ (unit.receivedRequests().size(), 1u);
    EXPECT_EQ (unit.receivedRequests()[0].path, "/info");
}

// One page fails for some of its requests while the rest of the unit answers: the plug-in
// reads "/dinfo" twice in a row when it links a unit, and only the second reading may fail.
TEST_F (SimulatedUnitFaults, APathFaultMeetsOnlyTheCountedRequestsToThatPage)
{
    unit.setPathFault ("/dinfo", Fault::closingEarly, 2, 2);
    const auto answered = [&] (const char* path)
    {
        const auto result = SimTestClient::get (address, path);
        return result.closedByUnit && result.reply.rfind ("HTTP/1.1 ", 0) == 0;
    };

    EXPECT_TRUE (answered ("/dinfo"));
    for (int request = 2; request <= 3; ++request)
    {
        const auto result = SimTestClient::get (address, "/dinfo");
        EXPECT_TRUE (result.closedByUnit) << request;
        EXPECT_TRUE (result.reply.empty()) << request;
        EXPECT_TRUE (answered ("/info")) << request;
        EXPECT_TRUE (answered ("/dinfo?x")) << request;   // another path: a 404, but an answer
    }
    EXPECT_TRUE (answered ("/dinfo"));

    // Counted afresh from the call; the unit's own fault meets what the path's does not.
    unit.setPathFault ("/info", Fault::silent);
    unit.setFault (Fault::garbage);
    SimTestClient::OpenConnection held;
    ASSERT_TRUE (held.open (address));
    ASSERT_TRUE (held.sendRequest ("/info"));
    const auto other = SimTestClient::get (address, "/dinfo");
    EXPECT_TRUE (other.closedByUnit);
    EXPECT_FALSE (SimTestClient::contains (other.reply, "HTTP/"));
    EXPECT_EQ (held.readFor (300ms), std::string());
    EXPECT_FALSE (held.closedByUnit());

    unit.setFault (Fault::none);
    unit.clearPathFault();
    EXPECT_TRUE (answered ("/info"));
    EXPECT_EQ (held.readFor (100ms), std::string());   // a held request stays held until stop
    unit.stop();
    EXPECT_EQ (held.readFor (500ms), std::nullopt);
}

TEST_F (SimulatedUnitFaults, GarbageFollowsNoLayout)
{
    unit.setFault (Fault::garbage);
    for (const auto* path : { "/info", "/dinfo", "/balance" })
    {
        const auto result = SimTestClient::get (address, path);
        EXPECT_TRUE (result.closedByUnit) << path;
        EXPECT_GE (result.reply.size(), 200u) << path;   // long enough that length alone does not reject it
        for (const auto* absent : { "HTTP/", "{", "\"", ":", "port", "dname", "VELMOR", "Error 404" })
            EXPECT_FALSE (SimTestClient::contains (result.reply, absent)) << path << " holds " << absent;
        EXPECT_FALSE (UnitTextReaders::readStatus (result.reply).has_value()) << path;
        EXPECT_FALSE (UnitTextReaders::readBalance (result.reply).has_value()) << path;
    }

    SimTestClient::Udp statusPort;
    ASSERT_TRUE (statusPort.bind (SimTestClient::hostAddress, unit.identity().statusPort));
    unit.setStatusTarget (SimTestClient::hostAddress);
    unit.setStatusInterval (30);
    const auto datagram = statusPort.receive (500ms);
    ASSERT_TRUE (datagram.has_value());
    EXPECT_FALSE (UnitTextReaders::readStatus (datagram->data).has_value());
}

TEST_F (SimulatedUnitFaults, OversizedDatagramsExceedWhatThePlugInAccepts)
{
    unit.setFault (Fault::oversizedDatagrams);
    SimTestClient::Udp plugIn, statusPort;
    ASSERT_TRUE (plugIn.bind (SimTestClient::hostAddress, 4028));
    ASSERT_TRUE (statusPort.bind (SimTestClient::hostAddress, unit.identity().statusPort));

    ASSERT_TRUE (plugIn.sendTo ("Ciao Mac ist hier", "192.0.2.255", 4029));
    const auto answer = plugIn.receive (500ms);
    ASSERT_TRUE (answer.has_value());
    EXPECT_GT (answer->data.size(), 512u);
    // Cut to 512 bytes it would still read as a valid answer: only a reader that rejects
    // the oversized datagram passes.
    EXPECT_EQ (UnitTextReaders::readDiscoveryName (answer->data.substr (0, 512)), "VELMOR 01");

    unit.setStatusTarget (SimTestClient::hostAddress);
    unit.setStatusInterval (30);
    const auto status = statusPort.receive (500ms);
    ASSERT_TRUE (status.has_value());
    EXPECT_GT (status->data.size(), 2047u);
    EXPECT_EQ (status->data.rfind (unit.statusText(), 0), 0u);

    // HTTP is not affected.
    EXPECT_TRUE (UnitTextReaders::readStatus (SimTestClient::get (address, "/info").reply).has_value());
}
