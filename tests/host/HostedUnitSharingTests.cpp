// Units shared by several instances of the built VST3 binary: an instance never takes a unit
// that another one uses, a slave that takes over as master keeps its own unit, a unit back
// from an outage gets the session whole, and a stereo session goes out as stereo.
//
// Every instance's session and host values carry an Input L of their own, so the value of
// address 2 in a "/knob?" request tells which instance sent it.

#include "HostedFormatTest.h"
#include "HostedState.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestEnvironment::linesInThePluginsLog;
using namespace HostedUnits;

namespace
{
using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

constexpr int statusIntervalMs = 30;

int unitValueOf (float value)
{
    return (int) ((double) value * unitRange);
}

std::vector<std::string> knobPaths (const SimulatedUnit& unit)
{
    return pathsTo (unit, "/knob?");
}

testing::AssertionResult onlyFrom (const SimulatedUnit& unit, int instance)
{
    const auto all = knobPaths (unit);
    for (const auto& path : all)
        if (originOf (pairsOf (path)) != instance)
            return testing::AssertionFailure()
                   << path << " is not instance " << instance << "'s, of " << testing::PrintToString (all);
    return testing::AssertionSuccess();
}

bool waitForFullUploadFrom (const SimulatedUnit& unit, int instance, int timeoutMs)
{
    return PluginHost::pumpUntil ([&] { return fullUploadFrom (unit, instance); }, timeoutMs);
}

class HostedUnitSharingTest : public HostedTest
{
protected:
    Format format() const override { return Format::vst3; }

    // Each unit has a name, serial and status port of its own: instances fetching their
    // statuses at the same time must not take each other's datagrams.
    SimulatedUnit& startUnit (const std::string& address)
    {
        const auto number = juce::String (address).fromLastOccurrenceOf (".", false, false).getIntValue();
        auto identity = SimulatedUnit::Identity::at (address, "VELMOR " + std::to_string (number));
        identity.serial = "VM000000" + std::to_string (number);
        identity.statusPort = 4100 + number;
        return HostedTest::startUnit (identity,
                                      [] (SimulatedUnit& unit) { unit.setStatusInterval (statusIntervalMs); });
    }

    // Instance n of a project, its session marked as n's.
    std::unique_ptr<juce::AudioPluginInstance> createWithSession (int instanceNumber) const
    {
        return HostedTest::createWithSession (sessionOf (instanceNumber));
    }
};
}   // namespace

// A project opens three instances in a row; the third one's unit is switched off. The
// second one's report may still be on its way when the third asks the master, and the
// units that remain are in use: the third is left without a unit rather than given one.
TEST_F (HostedUnitSharingTest, AThirdInstanceWhoseUnitIsOffTakesNoUnitInUse)
{
    auto& a = startUnit (unitA);
    auto& b = startUnit (unitB);
    storeAddress (1, unitA);
    storeAddress (2, unitB);
    storeAddress (3, unitC);   // nothing runs there

    Instances instances;
    for (int n = 1; n <= 3; ++n)
        instances.push_back (createWithSession (n));
    ASSERT_NE (instances.back(), nullptr);

    ASSERT_TRUE (waitForFullUploadFrom (a, 1, 15000)) << testing::PrintToString (knobPaths (a));
    ASSERT_TRUE (waitForFullUploadFrom (b, 2, 15000)) << testing::PrintToString (knobPaths (b));
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog ("geht an : 3 ") > 0; }, 10000))
        << "the master made the third instance no offer";

    // A unit linked by mistake would get the third one's upload once its status is in (about
    // a second), and its host value after that.
    PluginHost::pumpMessages (2000);
    automate (*instances[2], 0, hostValueOf (3));
    PluginHost::pumpMessages (500);

    EXPECT_TRUE (onlyFrom (a, 1));
    EXPECT_TRUE (onlyFrom (b, 2));
    EXPECT_EQ (storedAddress (1), unitA);
    EXPECT_EQ (storedAddress (2), unitB);
    EXPECT_EQ (storedAddress (3), unitC);
}

// The first instance closes while the project is still opening: the second one becomes the
// master but stays instance 2, with its own settings folder and its own unit.
TEST_F (HostedUnitSharingTest, AnInstanceTakingOverAsMasterKeepsItsOwnUnitAndFolder)
{
    auto& a = startUnit (unitA);
    auto& b = startUnit (unitB);
    storeAddress (1, unitA);
    storeAddress (2, unitB);

    auto first = createWithSession (1);
    auto second = createWithSession (2);
    ASSERT_NE (second, nullptr);
    PluginHost::pumpMessages (300);
    first.reset();
    a.clearReceived();

    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog ("Me is master") == 2; }, 3000))
        << linesInThePluginsLog ("Me is master") << " masters";
    EXPECT_TRUE (waitForFullUploadFrom (b, 2, 15000))
        << "B got " << testing::PrintToString (knobPaths (b)) << ", A got " << testing::PrintToString (knobPaths (a));

    automate (*second, 0, hostValueOf (2));
    EXPECT_TRUE (
        PluginHost::pumpUntil ([&] { return b.control (inputAddress).value == unitValueOf (hostValueOf (2)); }, 3000))
        << "B's Input L is " << b.control (inputAddress).value;

    EXPECT_TRUE (onlyFrom (b, 2));
    EXPECT_EQ (knobPaths (a), std::vector<std::string>());
    EXPECT_EQ (pathsTo (a, "/info"), std::vector<std::string>());
    EXPECT_EQ (storedAddress (1), unitA);
    EXPECT_EQ (storedAddress (2), unitB);
    EXPECT_EQ (linesInThePluginsLog ("Me is master"), 2);
}

// The unit sends no status and refuses connections long enough to count as lost; meanwhile
// its Output L is turned on the unit and the host moves Input L. Once it answers again it is
// linked again and takes the session whole, the host's new value included.
TEST_F (HostedUnitSharingTest, AUnitBackFromAnOutageIsLinkedAgainAndTakesTheSessionWhole)
{
    auto& a = startUnit (unitA);
    storeAddress (1, unitA);
    auto instance = createWithSession (1);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (waitForFullUploadFrom (a, 1, 10000)) << testing::PrintToString (knobPaths (a));

    a.setStatusInterval (0);
    a.setFault (SimulatedUnit::Fault::refusing);
    PluginHost::pumpMessages (2000);   // the loss shows after about a second
    automate (*instance, 0, hostValueOf (1));
    a.setControl (outputAddress, { 900, unitRange, 0, 0, 0 });
    PluginHost::pumpMessages (1000);

    a.clearReceived();
    a.setFault (SimulatedUnit::Fault::none);
    a.setStatusInterval (statusIntervalMs);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return ! knobPaths (a).empty(); }, 15000))
        << "the unit was not linked again";
    PluginHost::pumpMessages (300);

    const auto sent = knobPaths (a);
    const auto upload = pairsOf (sent.front());
    EXPECT_EQ (upload.size(), (size_t) fullUploadPairs) << testing::PrintToString (sent);
    EXPECT_NEAR (valueAt (upload, inputAddress).value_or (-1.0), (double) hostValueOf (1) * unitRange, 0.01);
    EXPECT_EQ (a.control (inputAddress).value, unitValueOf (hostValueOf (1)));
    EXPECT_EQ (a.control (outputAddress).value, unitValueOf (sessionValueOf (1)));
    EXPECT_EQ (a.control (modeAddress).value, sessionProgram);
}

// The recall took the unit's dual mono; the stereo session restored after it overrides it:
// the upload sends the bare program, and the next saved state is stereo.
TEST_F (HostedUnitSharingTest, AStereoSessionOnAUnitInDualMonoGoesOutAndIsSavedAsStereo)
{
    auto& a = startUnit (unitA);
    a.setControl (modeAddress, { 12 + 2, 23, 0, 0, 0 });   // program 2 in dual mono
    storeAddress (1, unitA);
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (PluginHost::pumpUntil (
        [&] { return stateText (*instance, "DualMono") == "1" && stateText (*instance, "Knob2") == "2"; }, 10000))
        << "no recall: DualMono " << stateText (*instance, "DualMono") << ", Knob2 " << stateText (*instance, "Knob2");
    a.clearReceived();

    HostedState::restore (*instance, format(), sessionOf (1));
    ASSERT_TRUE (waitForFullUploadFrom (a, 1, 5000)) << testing::PrintToString (knobPaths (a));
    PluginHost::pumpMessages (500);

    const auto sent = knobPaths (a);
    for (const auto& path : sent)
    {
        const auto mode = valueAt (pairsOf (path), modeAddress);
        EXPECT_TRUE (! mode.has_value() || *mode == sessionProgram) << path;
    }
    EXPECT_EQ (a.control (modeAddress).value, sessionProgram);
    EXPECT_EQ (stateText (*instance, "DualMono"), "0");
    EXPECT_EQ (stateText (*instance, "Knob2"), juce::String (sessionProgram));
}
