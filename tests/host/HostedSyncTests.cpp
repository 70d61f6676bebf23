// The synchronisation with the linked unit through the built binaries: the host's automation
// reaches the unit in the unit's own scale, controls moved on the unit reach the host, a
// restored session goes to the unit as a whole, and neither a link nor a lost unit changes
// anything on the other side.

#include "HostedFormatTest.h"
#include "HostedState.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "sim/SimTestClient.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

using HostedUnits::inputAddress;
using HostedUnits::modeAddress;

namespace
{
// The unit's controls by address, with ranges of their own, some not starting at zero, so
// that a wrong address, range or minimum shows in the value the unit receives. Each starts
// at 40 % of its range, which no automated value below equals.
struct UnitControl
{
    int address, minimum, maximum;
};

constexpr std::array<UnitControl, 16> unitControls { {
    { 0, 0, 255 },      // attack
    { 1, 0, 511 },      // release
    { 2, 0, 1023 },     // input
    { 3, 100, 355 },    // output
    { 5, 0, 255 },      // auto gain
    { 8, 0, 4095 },     // threshold
    { 11, 20, 275 },    // sidechain
    { 12, 0, 100 },     // mix
    { 14, 0, 1 },       // bypass
    { 15, 0, 255 },     // attack, right
    { 16, 0, 511 },     // release, right
    { 17, 0, 1023 },    // input, right
    { 18, 100, 355 },   // output, right
    { 19, 0, 4095 },    // threshold, right
    { 20, 20, 275 },    // sidechain, right
    { 21, 0, 100 },     // mix, right
} };

constexpr int mixRightAddress = 21;

int startValueOf (const UnitControl& control)
{
    return control.minimum + (control.maximum - control.minimum) * 2 / 5;
}

// A host value and what the unit must receive for it: the value's text when it is the only
// one (or the first) in a request, and the whole number the unit keeps.
struct Automation
{
    int parameter;
    float value;
    int address;   // -1: the parameter does not reach the unit
    const char* firstText;
    int unitValue;
};

// Values on the knobs' grid of 0.01. The top of a range must reach the unit's maximum, and
// values that are whole in the unit's scale must not lose a step to float rounding. The
// bottom must arrive too: a VST3 wrapper that never learnt the recalled positions would
// still hold 0 and drop a host value of 0 as no change.
constexpr std::array<Automation, 16> automations { {
    { 0, 0.25f, 2, "255.75", 255 },
    { 1, 1.0f, 0, "255", 255 },
    { 2, 0.5f, -1, "", 0 },   // the Mode: the unit's to set, a host value is ignored
    { 3, 0.5f, 3, "227.5", 227 },
    { 4, 0.75f, 8, "3071.25", 3071 },
    { 5, 0.1f, 1, "51.1", 51 },
    { 6, 0.0f, 11, "20", 20 },
    { 7, 0.33f, 12, "33", 33 },
    { 8, 0.3f, -1, "", 0 },   // the left meter's slot, not the bypass
    { 9, 1.0f, 17, "1023", 1023 },
    { 10, 0.25f, 15, "63.75", 63 },
    { 11, 0.2f, 18, "151", 151 },
    { 12, 0.5f, 19, "2047.5", 2047 },
    { 13, 0.7f, 16, "357.7", 357 },
    { 14, 0.6f, 20, "173", 173 },
    { 15, 0.99f, 21, "99", 99 },
} };

juce::String knobElements (const std::map<int, juce::String>& values)
{
    juce::String children;
    for (const auto& [index, value] : values)
        children << "<Knob" << index << ">" << value << "</Knob" << index << ">";
    return children;
}

// The automated values as a session state, with the Mode at program 5 and auto gain on.
juce::MemoryBlock sessionWithTheAutomatedValues()
{
    std::map<int, juce::String> values;
    for (int index = 0; index < 20; ++index)
        values[index] = "0";
    for (const auto& automation : automations)
        if (automation.address >= 0)
            values[automation.parameter] = juce::String (automation.value);
    values[2] = "5";
    return HostedState::chunkWith (knobElements (values) + "<AutoGain>1</AutoGain><DualMono>0</DualMono>");
}

// What the host hears of the plug-in's own parameter changes, from whatever thread.
class ParameterRecorder : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged (int index, float value) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        lastValues[index] = value;
        ++counts[index];
    }

    void parameterGestureChanged (int, bool) override {}

    std::optional<float> lastValue (int index) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = lastValues.find (index);
        return found != lastValues.end() ? std::optional<float> (found->second) : std::nullopt;
    }

    // How often the host heard of the parameter since the last call.
    int takeCount (int index)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (counts[index], 0);
    }

private:
    mutable std::mutex lock;
    std::map<int, float> lastValues;
    std::map<int, int> counts;
};

std::array<SimulatedUnit::Control, SimulatedUnit::addressCount> controlsOf (const SimulatedUnit& unit)
{
    std::array<SimulatedUnit::Control, SimulatedUnit::addressCount> controls;
    for (int address = 0; address < SimulatedUnit::addressCount; ++address)
        controls[(size_t) address] = unit.control (address);
    return controls;
}

bool sameControls (const std::array<SimulatedUnit::Control, SimulatedUnit::addressCount>& a,
                   const std::array<SimulatedUnit::Control, SimulatedUnit::addressCount>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].value != b[i].value)
            return false;
    return true;
}

class HostedSyncTest : public HostedFormatTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (HostedFormatTest::SetUp());
        setUpUnit();
    }

    void setUpUnit()
    {
        TestEnvironment::clearProductFolder();
        for (const auto& control : unitControls)
            unit.setControl (control.address, { startValueOf (control), control.maximum, control.minimum, 0, 0 });
        unit.setControl (modeAddress, { 3, 23, 0, 0, 0 });
        unit.setStatusInterval (30);
    }

    // The unit starts (unless it runs already) after the test has set its controls; the new
    // instance is the master and finds it by broadcast.
    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        EXPECT_TRUE (unit.start()) << unit.lastError();
        return HostedFormatTest::create();
    }

    // An instance that has linked the unit and taken its positions.
    std::unique_ptr<juce::AudioPluginInstance> createLinked()
    {
        auto instance = create();
        if (instance != nullptr)
        {
            EXPECT_TRUE (PluginHost::pumpUntil ([&] { return hasRecalled (*instance); }, 15000))
                << "no recall: knob 0 is " << knobText (*instance, 0);
        }
        return instance;
    }

    // The first and the last knob the recall moves (Input L, Mix R) show the unit's
    // positions, so the recall has moved every knob between them, the Mode included.
    bool hasRecalled (juce::AudioPluginInstance& instance) const
    {
        const auto state = HostedState::current (instance, GetParam());
        const auto shows = [&] (int index, int address)
        {
            const auto control = unit.control (address);
            const auto expected = (double) (control.value - control.minimum) / (control.maximum - control.minimum);
            return std::abs (HostedState::knobText (state, index).getDoubleValue() - expected) < 0.006;
        };
        return shows (0, inputAddress) && shows (15, mixRightAddress);
    }

    std::vector<SimulatedUnit::Request> knobRequests() const
    {
        std::vector<SimulatedUnit::Request> found;
        for (const auto& request : unit.receivedRequests())
            if (request.path.rfind ("/knob?", 0) == 0)
                found.push_back (request);
        return found;
    }

    HostedUnits::Paths knobPaths() const { return HostedUnits::pathsTo (unit, "/knob?"); }

    bool waitForKnobRequests (size_t count, int timeoutMs = 5000) const
    {
        return PluginHost::pumpUntil ([&] { return knobRequests().size() >= count; }, timeoutMs);
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at ("192.0.2.10") };
};

TEST_P (HostedSyncTest, AutomationOfEachParameterReachesTheUnitInItsScale)
{
    auto instance = createLinked();
    ASSERT_NE (instance, nullptr);
    ASSERT_GE (instance->getParameters().size(), 16);

    for (const auto& automation : automations)
    {
        SCOPED_TRACE ("parameter " + std::to_string (automation.parameter));
        unit.clearReceived();
        automate (*instance, automation.parameter, automation.value);

        if (automation.address < 0)
        {
            PluginHost::pumpMessages (400);
            EXPECT_EQ (knobPaths(), std::vector<std::string>());
            continue;
        }

        ASSERT_TRUE (waitForKnobRequests (1));
        const auto expected = "/knob?" + std::to_string (automation.address) + "/" + automation.firstText;
        EXPECT_EQ (knobPaths(), std::vector<std::string> { expected });
        EXPECT_EQ (unit.control (automation.address).value, automation.unitValue);
    }

    unit.clearReceived();
    PluginHost::pumpMessages (500);
    EXPECT_EQ (knobPaths(), std::vector<std::string>());
    EXPECT_EQ (unit.control (modeAddress).value, 3);
}

// Both changes are made within the spacing after a request, so they meet in one run
// whatever the plug-in's timer does; the request lists them in control order, not in the
// order they were made.
TEST_P (HostedSyncTest, TwoControlsChangedInOneRunGoInOneRequest)
{
    auto instance = createLinked();
    ASSERT_NE (instance, nullptr);

    automate (*instance, 3, 0.5f);
    ASSERT_TRUE (waitForKnobRequests (1));
    unit.clearReceived();

    automate (*instance, 10, 0.25f);   // Attack R
    automate (*instance, 0, 0.5f);     // Input L
    ASSERT_TRUE (waitForKnobRequests (1));
    PluginHost::pumpMessages (300);

    EXPECT_EQ (knobPaths(), std::vector<std::string> { "/knob?2/511.5/15/63" });
    EXPECT_EQ (unit.control (2).value, 511);
    EXPECT_EQ (unit.control (15).value, 63);
}

TEST_P (HostedSyncTest, AControlMovedByHandOnTheUnitReachesTheHostAndIsNotSentBack)
{
    auto instance = createLinked();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    ParameterRecorder recorder;
    parameters[0]->addListener (&recorder);
    parameters[10]->addListener (&recorder);
    unit.clearReceived();

    unit.setControl (2, { 700, 1023, 0, 0, 1 });          // Input L, off the knob's grid
    unit.setControl (15, { 200, 255, 0, 0, 1 });          // Attack R
    unit.setControl (modeAddress, { 14, 23, 0, 0, 1 });   // program 2 in dual mono
    const auto afterTheMove = controlsOf (unit);

    const auto heard = [&] (int index, double expected)
    {
        const auto value = recorder.lastValue (index);
        return value.has_value() && std::abs (*value - expected) < 1.0e-3;
    };
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return heard (0, 700.0 / 1023.0) && heard (10, 200.0 / 255.0); }, 5000))
        << "input L " << recorder.lastValue (0).value_or (-1.0f) << ", attack R "
        << recorder.lastValue (10).value_or (-1.0f);
    EXPECT_NEAR (parameters[0]->getValue(), 700.0 / 1023.0, 0.006);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return knobText (*instance, 2) == "2"; }, 5000))
        << knobText (*instance, 2);
    EXPECT_EQ (stateText (*instance, "DualMono"), "1");
    PluginHost::pumpMessages (800);

    // Let go on the unit: its values are now the plug-in's, so nothing goes back either.
    for (const int address : { 2, 15, modeAddress })
        unit.setMovedByHand (address, false);
    PluginHost::pumpMessages (800);

    parameters[0]->removeListener (&recorder);
    parameters[10]->removeListener (&recorder);
    EXPECT_EQ (knobPaths(), std::vector<std::string>());
    EXPECT_TRUE (sameControls (controlsOf (unit), afterTheMove));
}

// The host hears a hand movement on the unit once, and nothing while the unit keeps reporting
// the control as held at that value: a value told on every status would mark the session
// changed for ever and fill the host's automation in its writing modes.
TEST_P (HostedSyncTest, AHandMovementOnTheUnitIsToldToTheHostOnce)
{
    auto instance = createLinked();
    ASSERT_NE (instance, nullptr);
    ParameterRecorder recorder;
    instance->getParameters()[0]->addListener (&recorder);
    PluginHost::pumpMessages (300);
    recorder.takeCount (0);

    for (const int handValue : { 700, 300 })
    {
        SCOPED_TRACE ("the hand moves Input L to " + std::to_string (handValue));
        unit.setControl (inputAddress, { handValue, 1023, 0, 0, 1 });
        const auto expected = (float) handValue / 1023.0f;
        EXPECT_TRUE (PluginHost::pumpUntil (
            [&]
            { return recorder.lastValue (0).has_value() && std::abs (*recorder.lastValue (0) - expected) < 1.0e-3f; },
            5000));
        PluginHost::pumpMessages (1000);   // some 30 statuses report the held control
        EXPECT_EQ (recorder.takeCount (0), 1);
    }

    unit.setMovedByHand (inputAddress, false);
    PluginHost::pumpMessages (500);
    EXPECT_EQ (recorder.takeCount (0), 0) << "letting go is no change of the value";
    instance->getParameters()[0]->removeListener (&recorder);
}

// A unit at the stored address links within milliseconds of the instance's creation, often
// before the host has finished setting the instance up; the host hears the unit's positions
// all the same, every time. Each round the unit's Input L is elsewhere, so a round cannot pass
// on the value of the round before.
TEST_P (HostedSyncTest, InstancesWhoseStoredUnitAnswersAtOnceTellTheHostItsValues)
{
    constexpr int rounds = 12;
    for (int number = 1; number <= rounds; ++number)
        HostedUnits::storeAddress (number, unit.identity().address);

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto control = unit.control (inputAddress);
        control.value = 100 + 70 * round;
        unit.setControl (inputAddress, control);
        const auto expected = (float) control.value / (float) control.maximum;

        auto instance = create();
        ASSERT_NE (instance, nullptr);
        auto& inputL = *instance->getParameters()[0];
        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return std::abs (inputL.getValue() - expected) < 0.006f; }, 5000))
            << "the host has " << inputL.getValue() << " for the unit's " << expected;
    }
}

// A host that loads a session restores each instance's state before it activates it: the
// unit's positions, taken at the link while the host was still setting the instance up, do not
// replace the session. The unit gets the session whole, and the host hears the session's value.
TEST_P (HostedSyncTest, ASessionRestoredBeforeTheHostActivatesTheInstanceStays)
{
    HostedUnits::storeAddress (1, unit.identity().address);
    ASSERT_TRUE (unit.start()) << unit.lastError();
    auto instance = host().createUnprepared();
    ASSERT_NE (instance, nullptr);
    PluginHost::pumpMessages (1000);   // the stored unit links within milliseconds

    HostedState::restore (*instance, GetParam(), HostedUnits::sessionOf (1));
    instance->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return HostedUnits::fullUploadFrom (unit, 1); }, 5000))
        << testing::PrintToString (knobPaths());
    PluginHost::pumpMessages (1000);

    const auto session = HostedUnits::sessionValueOf (1);
    EXPECT_NEAR (instance->getParameters()[0]->getValue(), session, 0.006f);
    EXPECT_NEAR (unit.control (inputAddress).value, session * HostedUnits::unitRange, 1.5);
    EXPECT_EQ (knobText (*instance, 0), juce::String (session));
}

// Program 3 in dual mono is the unit's Mode 15, whether dual mono comes from the session or
// from the unit the session is restored into.
TEST_P (HostedSyncTest, DualMonoSendsTheProgramPlusTwelve)
{
    struct Case
    {
        const char* name;
        int unitModeAtLink;
        bool restoreAfterLink;
        const char* session;
    };
    const std::array<Case, 2> cases { {
        { "session in dual mono", 3, false, "<Knob2>3</Knob2><DualMono>1</DualMono>" },
        { "unit in dual mono", 14, true, "<Knob2>3</Knob2>" },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setUpUnit();
        unit.setControl (modeAddress, { c.unitModeAtLink, 23, 0, 0, 0 });
        auto instance = c.restoreAfterLink ? createLinked() : create();
        ASSERT_NE (instance, nullptr);
        HostedState::restore (*instance, GetParam(), HostedState::chunkWith (c.session));

        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return unit.control (modeAddress).value == 15; }, 10000))
            << "the unit's Mode is " << unit.control (modeAddress).value
            << ", requests:" << testing::PrintToString (knobPaths());
        PluginHost::pumpMessages (300);
        for (const auto& path : knobPaths())
            EXPECT_TRUE (path.find ("/10/") == std::string::npos || path.find ("/10/15/") != std::string::npos) << path;
        EXPECT_EQ (stateText (*instance, "DualMono"), "1");

        // The unit runs on: a unit restarted at the same address may find its port still
        // held (see the lost unit below).
        instance.reset();
        unit.clearReceived();
    }
}

// A host restores the session as it opens it, before the unit is linked; once linked, every
// value goes to the unit in one request, in table order, and nothing follows it.
TEST_P (HostedSyncTest, ARestoredSessionGoesToTheUnitAsOneFullUpload)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    HostedState::restore (*instance, GetParam(), sessionWithTheAutomatedValues());

    ASSERT_TRUE (waitForKnobRequests (1, 15000));
    PluginHost::pumpMessages (1500);

    EXPECT_EQ (knobPaths(),
               std::vector<std::string> { "/knob?2/255.75/0/255/10/5/3/227/8/3071/1/51/11/20/12/33/14/0/17/1023/"
                                          "15/63/18/151/19/2047/16/357/20/173/21/99/5/255" });
    for (const auto& automation : automations)
    {
        if (automation.address >= 0)
        {
            EXPECT_EQ (unit.control (automation.address).value, automation.unitValue)
                << "address " << automation.address;
        }
    }

    // The unit took the session; the session did not take the unit's old positions.
    EXPECT_EQ (knobText (*instance, 0), "0.25");
    EXPECT_EQ (knobText (*instance, 2), "5");
}

// Values off the knobs' grid, dual mono, auto gain, bypass and the switch: a link takes them
// all and sends nothing back.
TEST_P (HostedSyncTest, ALinkLeavesTheUnitsControlsAsTheyWere)
{
    unit.setControl (2, { 700, 1023, 0, 0, 0 });
    unit.setControl (0, { 255, 255, 0, 0, 0 });
    unit.setControl (11, { 20, 275, 20, 0, 0 });
    unit.setControl (21, { 37, 100, 0, 0, 0 });
    unit.setControl (modeAddress, { 14, 23, 0, 0, 0 });
    unit.setControl (5, { 255, 255, 0, 0, 0 });
    unit.setControl (14, { 1, 1, 0, 0, 0 });
    unit.setControl (22, { 1, 1, 0, 0, 0 });
    const auto before = controlsOf (unit);

    auto instance = createLinked();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (knobText (*instance, 2), "2");
    EXPECT_EQ (stateText (*instance, "DualMono"), "1");
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return stateText (*instance, "AutoGain") == "1"; }, 2000));

    PluginHost::pumpMessages (3000);
    EXPECT_EQ (knobPaths(), std::vector<std::string>());
    EXPECT_TRUE (sameControls (controlsOf (unit), before));
}

// More than ten status fetches without a datagram and a failed probe: the link is gone, and
// nothing goes out meanwhile. When the unit answers again at its address, it is linked again
// and takes the session whole, the host's changes made while it was away included. Closing
// does not wait for the unit.
TEST_P (HostedSyncTest, ALostUnitIsLinkedAgainAndTakesTheSessionWhole)
{
    auto instance = createLinked();
    ASSERT_NE (instance, nullptr);

    unit.stop();
    // Under the sanitizers JUCE's child process for gsettings can hang between its fork and
    // its exec, holding a copy of every socket, the unit's listener included: then the unit
    // cannot go away.
    if (SimTestClient::OpenConnection stillThere; stillThere.open (unit.identity().address))
        GTEST_SKIP() << "a forked child process still holds the unit's port";
    PluginHost::pumpMessages (2500);   // generous: the loss shows after about a second
    automate (*instance, 0, 0.9f);
    PluginHost::pumpMessages (200);

    ASSERT_TRUE (unit.start()) << unit.lastError();
    ASSERT_TRUE (waitForKnobRequests (1, 8000));
    PluginHost::pumpMessages (500);
    const auto paths = knobPaths();
    ASSERT_EQ (paths.size(), 1u) << "one full upload and nothing else";
    EXPECT_EQ (paths.front().rfind ("/knob?2/920.7/", 0), 0u) << paths.front();
    EXPECT_EQ (std::count (paths.front().begin(), paths.front().end(), '/'), 2 * 17) << paths.front();
    EXPECT_EQ (unit.control (inputAddress).value, 920);

    const auto beforeClose = juce::Time::getMillisecondCounterHiRes();
    instance.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - beforeClose, HostedBounds::hangMs());
}

// Status datagrams that stay away alone do not end the link: the probe still reaches the unit.
TEST_P (HostedSyncTest, AUnitThatSendsNoStatusButAnswersStaysLinked)
{
    auto instance = createLinked();
    ASSERT_NE (instance, nullptr);

    unit.setStatusInterval (0);
    PluginHost::pumpMessages (3000);   // several times the empty fetches before a probe

    unit.clearReceived();
    automate (*instance, 0, 0.25f);
    ASSERT_TRUE (waitForKnobRequests (1));
    EXPECT_EQ (knobPaths(), std::vector<std::string> { "/knob?2/255.75" });
}

// Automation faster than the request spacing: changes are merged, never more than about ten
// requests a second, and the unit ends at the last value.
TEST_P (HostedSyncTest, FastAutomationEndsAtTheLastValue)
{
    auto instance = createLinked();
    ASSERT_NE (instance, nullptr);
    unit.clearReceived();

    const auto start = std::chrono::steady_clock::now();
    constexpr int changes = 50;
    for (int i = 1; i <= changes; ++i)
    {
        automate (*instance, 0, 0.01f * (float) i);
        PluginHost::pumpMessages (5);
    }

    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return unit.control (inputAddress).value == 511; }, 5000))
        << "the unit's input is " << unit.control (inputAddress).value;
    PluginHost::pumpMessages (500);
    EXPECT_EQ (unit.control (inputAddress).value, 511);

    const auto requests = knobRequests();
    ASSERT_FALSE (requests.empty());
    const auto span = std::chrono::duration<double, std::milli> (requests.back().received - start).count();
    EXPECT_LE ((double) requests.size(), span / 100.0 + 2.0) << requests.size() << " requests in " << span << " ms";
    EXPECT_LT (requests.size(), (size_t) changes);
    for (const auto& request : requests)
    {
        EXPECT_EQ (request.path.rfind ("/knob?2/", 0), 0u) << request.path;
    }
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedSyncTest);
}   // namespace
