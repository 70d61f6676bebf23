// Several instances of the built binaries in one host process, sharing simulated units:
// one master searches, the others get their units from it, a master that closes is
// replaced, and the VST3 and the VST2 module each keep their own master.

#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

using Format = PluginHost::Format;
using TestEnvironment::linesInThePluginsLog;
using HostedUnits::storeAddress;

namespace
{
using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

class HostedInstancesTest : public HostedTest
{
protected:
    Format format() const override { return Format::vst3; }

    // One scenario hosts both formats: the VST2's scan, which creates an instance of its own,
    // runs before the log is cleared.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (assertTheScanSucceeded (Format::vst2));
        ASSERT_NO_FATAL_FAILURE (HostedTest::SetUp());
    }

    SimulatedUnit& startUnit (const std::string& address, const std::string& name)
    {
        return HostedTest::startUnit (SimulatedUnit::Identity::at (address, name));
    }
};

class HostedSlaveTest : public HostedInstancesTest, public testing::WithParamInterface<Format>
{
protected:
    Format format() const override { return GetParam(); }
};
}   // namespace

// The slave gets its stored unit from the master's list and asks it for its port; nothing
// broadcasts meanwhile.
TEST_P (HostedSlaveTest, TheSecondInstanceLinksItsStoredUnitWithoutBroadcasting)
{
    auto& a = startUnit (unitA, "VELMOR 01");
    auto& b = startUnit (unitB, "VELMOR 02");
    storeAddress (1, unitA);
    storeAddress (2, unitB);

    auto master = create();
    ASSERT_TRUE (waitForTheMastersLists());
    a.clearReceived();
    b.clearReceived();

    auto slave = create();
    ASSERT_NE (slave, nullptr);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return askedForItsPort (b); }, 5000));
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog ("IP Selected") == 1; }, 2000));
    EXPECT_EQ (a.discoveryRequestsReceived() + b.discoveryRequestsReceived(), 0);
    EXPECT_EQ (linesInThePluginsLog ("Me is master"), 1);
    EXPECT_EQ (linesInThePluginsLog ("Find device Thread started"), 1);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSlaveTest, testing::Values (Format::vst3, Format::vst2),
                          HostedPlugins::testName);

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
    ASSERT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog ("IP Selected") == 2; }, 3000));

    const auto checksBefore = linesInThePluginsLog ("Check Device Thread ended");
    master.reset();
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog ("Me is master") == 2; }, 1000));
    ASSERT_TRUE (waitForTheMastersLists (checksBefore));

    a.clearReceived();
    auto newcomer = create();
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return askedForItsPort (a); }, 5000));
    EXPECT_EQ (linesInThePluginsLog ("Me is master"), 2);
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

    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog ("Receive Ip Thread started") == 15; }, 40000))
        << linesInThePluginsLog ("Receive Ip Thread started") << " slaves got their offer";
    EXPECT_EQ (linesInThePluginsLog ("Me is master"), 1);
    EXPECT_EQ (linesInThePluginsLog ("Find device Thread started"), 1);
    EXPECT_EQ (linesInThePluginsLog ("Slave Register Thread started"), 15);
}

// Each module has its own tables: two masters, each answering its own slave.
TEST_F (HostedInstancesTest, TheVst3AndTheVst2InOneProcessKeepTwoIndependentMasters)
{
    startUnit (unitA, "VELMOR 01");

    Instances instances;
    instances.push_back (create (Format::vst3));
    instances.push_back (create (Format::vst2));
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog ("Find device Thread started") == 2; }, 5000));
    EXPECT_EQ (linesInThePluginsLog ("Me is master"), 2);

    instances.push_back (create (Format::vst3));
    instances.push_back (create (Format::vst2));
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog (":::Accept Register:::") == 2; }, 5000));
    EXPECT_EQ (linesInThePluginsLog ("Me is master"), 2);
    EXPECT_EQ (linesInThePluginsLog ("Slave Register Thread started"), 2);
}
