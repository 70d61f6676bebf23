// Several instances of the built binaries in one host process, sharing simulated units:
// one master searches, the others get their units from it, a master that closes is
// replaced, and the VST3 and the VST2 module each keep their own master.

#include "HostedPlugins.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>

using Format = PluginHost::Format;
using HostedPlugins::linesInTodaysLog;
using HostedUnits::storeAddress;

namespace
{
using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;


bool askedForItsPort (const SimulatedUnit& unit)
{
    const auto requests = unit.receivedRequests();
    return std::any_of (requests.begin(), requests.end(), [] (const auto& request) { return request.path == "/info"; });
}

class HostedInstancesTest : public testing::Test
{
protected:
    // A VST2 scan creates an instance of its own: it runs before the log is cleared.
    void SetUp() override
    {
        for (const auto format : { Format::vst3, Format::vst2 })
        {
            const auto failure = HostedPlugins::scanFailure (format);
            ASSERT_TRUE (failure.isEmpty()) << failure;
        }
        TestEnvironment::clearProductFolder();
    }

    SimulatedUnit& startUnit (const std::string& address, const std::string& name)
    {
        units.push_back (std::make_unique<SimulatedUnit> (SimulatedUnit::Identity::at (address, name)));
        EXPECT_TRUE (units.back()->start()) << units.back()->lastError();
        return *units.back();
    }

    std::unique_ptr<juce::AudioPluginInstance> create (Format format = Format::vst3)
    {
        auto& host = HostedPlugins::get (format);
        auto instance = host.createInstance();
        EXPECT_NE (instance, nullptr) << host.error();
        return instance;
    }

    // The master's first re-discovery follows its link; its lists are ready when it ends.
    static bool waitForTheMastersLists (int checksBefore = 0)
    {
        return PluginHost::pumpUntil ([=] { return linesInTodaysLog ("Check Device Thread ended") > checksBefore; }, 15000);
    }

    std::vector<std::unique_ptr<SimulatedUnit>> units;
};

class HostedSlaveTest : public HostedInstancesTest, public testing::WithParamInterface<Format> {};
} // namespace

// The slave gets its stored unit from the master's list and asks it for its port; nothing
// broadcasts meanwhile.
TEST_P (HostedSlaveTest, TheSecondInstanceLinksItsStoredUnitWithoutBroadcasting)
{
    auto& a = startUnit (unitA, "VELMOR 01");
    auto& b = startUnit (unitB, "VELMOR 02");
    storeAddress (1, unitA);
    storeAddress (2, unitB);

    auto master = create (GetParam());
    ASSERT_TRUE (waitForTheMastersLists());
    a.clearReceived();
    b.clearReceived();

    auto slave = create (GetParam());
    ASSERT_NE (slave, nullptr);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return askedForItsPort (b); }, 5000));
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInTodaysLog ("IP Selected") == 1; }, 2000));
    EXPECT_EQ (a.discoveryRequestsReceived() + b.discoveryRequestsReceived(), 0);
    EXPECT_EQ (linesInTodaysLog ("Me is master"), 1);
    EXPECT_EQ (linesInTodaysLog ("Find device Thread started"), 1);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSlaveTest, testing::Values (Format::vst3, Format::vst2), HostedPlugins::testName);

// The others keep their units, one of them becomes the master, and a newcomer gets the unit
// that the closed master left free.
TEST_F (HostedInstancesTest, WhenTheMasterClosesFirstTheOthersGoOnWithANewMaster)
{
    auto& a = startUnit (unitA, "VELMOR 01");
    auto& b = startUnit (unitB, "VELMOR 02");
    auto& c = startUnit (unitC, "VELMOR 03");
    storeAddress (1, unitA);
    storeAddress (2, unitB);
    storeAddress (3, unitC);

    auto master = create();
    ASSERT_TRUE (waitForTheMastersLists());
    Instances slaves;
    slaves.push_back (create());
    slaves.push_back (create());
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return askedForItsPort (b) && askedForItsPort (c); }, 10000));
    ASSERT_TRUE (PluginHost::pumpUntil ([] { return linesInTodaysLog ("IP Selected") == 2; }, 3000));

    const auto checksBefore = linesInTodaysLog ("Check Device Thread ended");
    master.reset();
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInTodaysLog ("Me is master") == 2; }, 1000));
    ASSERT_TRUE (waitForTheMastersLists (checksBefore));

    a.clearReceived();
    auto newcomer = create();
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return askedForItsPort (a); }, 5000));
    EXPECT_EQ (linesInTodaysLog ("Me is master"), 2);
}

// A host loading a session creates its instances in a row on the message thread, so the
// master cannot answer for a while: still only the first one is master and searches, and
// every other one gets the master's offer. The one unit is the master's, so each of them
// asks the user before it would share it.
TEST_F (HostedInstancesTest, SixteenInstancesCreatedInARowGiveOneMasterThatSearches)
{
    startUnit (unitA, "VELMOR 01");

    Instances instances;
    for (int i = 0; i < 16; ++i)
        instances.push_back (create());

    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInTodaysLog ("Receive Ip Thread started") == 15; }, 40000))
        << linesInTodaysLog ("Receive Ip Thread started") << " slaves got their offer";
    EXPECT_EQ (linesInTodaysLog ("Me is master"), 1);
    EXPECT_EQ (linesInTodaysLog ("Find device Thread started"), 1);
    EXPECT_EQ (linesInTodaysLog ("Slave Register Thread started"), 15);
}

// Each module has its own tables: two masters, each answering its own slave.
TEST_F (HostedInstancesTest, TheVst3AndTheVst2InOneProcessKeepTwoIndependentMasters)
{
    startUnit (unitA, "VELMOR 01");

    Instances instances;
    instances.push_back (create (Format::vst3));
    instances.push_back (create (Format::vst2));
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInTodaysLog ("Find device Thread started") == 2; }, 5000));
    EXPECT_EQ (linesInTodaysLog ("Me is master"), 2);

    instances.push_back (create (Format::vst3));
    instances.push_back (create (Format::vst2));
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInTodaysLog (":::Accept Register:::") == 2; }, 5000));
    EXPECT_EQ (linesInTodaysLog ("Me is master"), 2);
    EXPECT_EQ (linesInTodaysLog ("Slave Register Thread started"), 2);
}
