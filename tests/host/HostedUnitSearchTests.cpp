// The unit search through the built binaries: a new instance on a network with one unit
// finds it, links it and keeps it for the next session.

#include "HostedFormatTest.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

using TestEnvironment::linesInThePluginsLog;

namespace
{
juce::File masterSettings (const juce::String& name)
{
    return TestEnvironment::productFolder().getChildFile ("1").getChildFile (name);
}

class HostedUnitSearchTest : public HostedFormatTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (HostedFormatTest::SetUp());
        ASSERT_TRUE (unit.start()) << unit.lastError();
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at ("192.0.2.10") };
};

TEST_P (HostedUnitSearchTest, ANewInstanceFindsTheUnitAndKeepsItForTheNextSession)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);

    const auto ipFile = masterSettings ("IP.txt");
    const auto guiSettings = masterSettings ("GuiSettings.txt");
    const auto serialLine = "Serial = " + juce::String (unit.identity().serial) + ";";

    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return ipFile.loadFileAsString() == "192.0.2.10"; }, 10000))
        << "IP file: '" << ipFile.loadFileAsString() << "'";
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return guiSettings.loadFileAsString().contains (serialLine); }, 10000))
        << guiSettings.loadFileAsString();
    EXPECT_TRUE (PluginHost::pumpUntil (
        [] { return TestEnvironment::pluginsLog().contains ("device finder done gesetzt"); }, 10000));
    EXPECT_GE (unit.discoveryRequestsReceived(), 1);

    // The next session finds the unit at its stored address, without a broadcast: the only
    // discovery is the master's re-discovery, which starts once the unit is linked.
    instance.reset();
    unit.clearReceived();
    const auto checksBefore = linesInThePluginsLog ("Check Device Thread ended");
    auto next = create();
    ASSERT_NE (next, nullptr);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return ! unit.receivedRequests().empty(); }, 10000));
    EXPECT_TRUE (PluginHost::pumpUntil (
        [&] { return linesInThePluginsLog ("Check Device Thread ended") > checksBefore; }, 10000));
    EXPECT_EQ (unit.discoveryRequestsReceived(), linesInThePluginsLog ("Check Device Thread ended") - checksBefore);
}

// Only the master searches; an instance that is not the master starts no search. The
// master's re-discovery, which follows its link, is over before the second instance comes.
TEST_P (HostedUnitSearchTest, OnlyTheFirstInstanceSearches)
{
    auto master = create();
    ASSERT_NE (master, nullptr);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return unit.discoveryRequestsReceived() >= 1; }, 10000));
    PluginHost::pumpUntil ([] { return TestEnvironment::pluginsLog().contains ("device finder done gesetzt"); }, 10000);
    ASSERT_TRUE (PluginHost::pumpUntil (
        [] { return TestEnvironment::pluginsLog().contains ("Check Device Thread ended"); }, 10000));

    unit.clearReceived();
    auto slave = create();
    ASSERT_NE (slave, nullptr);
    PluginHost::pumpMessages (1500);
    EXPECT_EQ (unit.discoveryRequestsReceived(), 0);
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedUnitSearchTest);
}   // namespace
