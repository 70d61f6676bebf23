// What the processor sends its linked unit as the host, the knobs and GlobalData change:
// each control in the unit's scale, the changes of one run in one request, the Mode in dual
// mono, a loaded preset, and the request spacing. Against a simulated unit, only for the
// private test network.
#include "ProcessorSyncTest.h"

#include "TestEnvironment.h"
#include "link/UnitProtocol.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace ProcessorSyncTesting;
using namespace UnitProtocol;
using Control = SimulatedUnit::Control;

//==============================================================================
// Change sender.

// Each host parameter that is a control reaches its unit address in the unit's scale, with
// no editor open: the knob moves first, the request follows.
TEST_F (ProcessorSyncTest, HostAutomationWithoutAnEditorReachesTheUnitInItsScale)
{
    struct Automation
    {
        int parameter;
        float value;
        int address;
        Control range;
        std::string path;
        int unitValue;
    };
    const Automation automations[] = {
        { KnobInputL, 0.5f, KNOB_ADDR_INPUT, { 0, 1023, 0 }, "/knob?2/511.5", 511 },
        { KnobAttackL, 0.5f, KNOB_ADDR_ATTACK, { 5, 5, 5 }, "/knob?0/5", 5 },             // no range
        { KnobOutputL, 1.0f, KNOB_ADDR_OUTPUT, { 0, 1023, 0 }, "/knob?3/1023", 1023 },    // the top is the maximum
        { KnobThresholdL, 0.7f, KNOB_ADDR_THRESH, { 0, 1000, 0 }, "/knob?8/700", 700 },   // not 699.99998
        { KnobReleaseL, 0.25f, KNOB_ADDR_RELEASE, { 0, 255, 0 }, "/knob?1/63.75", 63 },
        { KnobSidechainL, 0.5f, KNOB_ADDR_SLC, { 100, 200, 100 }, "/knob?11/150", 150 },
        { KnobMixL, 0.01f, KNOB_ADDR_SMIX, { 0, 1023, 0 }, "/knob?12/10.23", 10 },
        { KnobInputR, 0.99f, KNOB_ADDR_INPUT2, { 0, 1023, 0 }, "/knob?17/1012.77", 1012 },
        { KnobAttackR, 0.25f, KNOB_ADDR_ATTACK2, { 0, 255, 0 }, "/knob?15/63.75", 63 },
        { KnobOutputR, 0.33f, KNOB_ADDR_OUTPUT2, { 0, 1023, 0 }, "/knob?18/337.59", 337 },
        { KnobThresholdR, 0.6f, KNOB_ADDR_THRESH2, { 0, 100, -100 }, "/knob?19/20", 20 },
        { KnobReleaseR, 0.8f, KNOB_ADDR_RELEASE2, { 0, 1023, 0 }, "/knob?16/818.4", 818 },
        { KnobSidechainR, 0.1f, KNOB_ADDR_SLC2, { 0, 10, 0 }, "/knob?20/1", 1 },
        { KnobMixR, 0.45f, KNOB_ADDR_SMIX2, { 0, 1023, 0 }, "/knob?21/460.35", 460 },
    };

    Controls controls;
    for (const auto& automation : automations)
        controls[automation.address] = automation.range;
    ASSERT_NO_FATAL_FAILURE (startUnit (controls));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    ASSERT_FALSE (processor->IsEditorOpen());

    for (const auto& automation : automations)
    {
        SCOPED_TRACE ("parameter " + std::to_string (automation.parameter));
        const auto sent = knobRequests().size();
        processor->setParameter (automation.parameter, automation.value);

        ASSERT_TRUE (waitForKnobRequests (sent + 1));
        EXPECT_EQ (knobRequests().back(), automation.path);
        EXPECT_EQ (unit.control (automation.address).value, automation.unitValue);
        EXPECT_NEAR (knob (automation.parameter).getValue(), automation.value, 1e-6);
    }

    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (knobRequests().size(), std::size (automations)) << "sent again: " << knobRequests().back();
}

TEST_F (ProcessorSyncTest, TwoControlsChangedInOneRunGoOutInOneRequest)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_ATTACK2, { 0, 255, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());

    // No message is handled between the two, so one run finds both.
    processor->setParameter (KnobInputL, 0.5f);
    processor->setParameter (KnobAttackR, 0.25f);

    ASSERT_TRUE (waitForKnobRequests (1));
    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (knobRequests(), std::vector<std::string> { "/knob?2/511.5/15/63" });
}

TEST_F (ProcessorSyncTest, InDualMonoTheModeGoesOutAsTheProgramPlusTwelve)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 13, 23, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    ASSERT_TRUE (data().GetDualMono());

    knob (KnobMode).setValue (3.0, juce::sendNotificationSync);

    ASSERT_TRUE (waitForKnobRequests (1));
    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (knobRequests(), std::vector<std::string> { "/knob?10/15" });
    EXPECT_EQ (unit.control (KNOB_ADDR_MODE).value, 15);
    EXPECT_TRUE (data().GetDualMono());
}

// A preset goes out as ordinary changes; its "DualMono" of 0 takes the unit out of dual mono.
TEST_F (ProcessorSyncTest, ALoadedPresetGoesOutAsChangesAndLeavesDualMono)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 13, 23, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    ASSERT_TRUE (data().GetDualMono());

    data().SetZeroPreset (false);   // the preset names two controls only
    const auto preset = TestEnvironment::home().getChildFile ("stereo.fxb");
    CoreTestSupport::writeBytes (
        preset, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    + ProcessorFixture::root ("<Knob0>0.5</Knob0><Knob2>5</Knob2><DualMono>0</DualMono>"));
    data().SetPresetToLoad (preset.getFullPathName());

    ASSERT_TRUE (waitForKnobRequests (1));
    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (knobRequests(), std::vector<std::string> { "/knob?2/511.5/10/5" });
    EXPECT_FALSE (data().GetDualMono());
    EXPECT_EQ (unit.control (KNOB_ADDR_MODE).value, 5);
}

// Changes of every kind made while the spacing holds requests back are taken by those runs
// (their events consumed) and still reach the unit, together, once the spacing allows.
TEST_F (ProcessorSyncTest, ChangesHeldBackByTheSpacingAreSentLaterAndNoneIsLost)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 3, 23, 0 } },
                                          { KNOB_ADDR_AUTOGAIN, { 0, 255, 0 } },
                                          { KNOB_ADDR_BYPASS, { 0, 1, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());

    data().SetLastSendSystemTime (GlobalData::SystemTime::now());
    processor->setParameter (KnobInputL, 0.5f);
    data().SetDualMono();
    data().SetBypass (1);
    data().SetAutoGain (true);
    data().SetSwitch22 (true);
    holdSendsFor (300);

    EXPECT_TRUE (knobRequests().empty()) << "sent within 100 ms of the last send: " << knobRequests().front();
    EXPECT_FALSE (data().GetKnobChanged (KnobInputL));
    EXPECT_FALSE (data().GetDualMonoOn());
    EXPECT_FALSE (data().GetBypassChanged());
    EXPECT_FALSE (data().GetAutoGainChanged());
    EXPECT_FALSE (data().GetSwitch22Changed());

    const auto released = GlobalData::SystemTime::now().toMilliseconds();
    ASSERT_TRUE (waitForKnobRequests (1));
    EXPECT_GT (data().GetLastSendSystemTime().toMilliseconds() - released, 100);

    // Switch 22 has the inputs taken from the unit a few runs later; that goes nowhere.
    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (knobRequests(), std::vector<std::string> { "/knob?2/511.5/14/1/5/255/22/1/10/15" });
    EXPECT_EQ (unit.control (KNOB_ADDR_INPUT).value, 511);
    EXPECT_EQ (unit.control (KNOB_ADDR_MODE).value, 15);
    EXPECT_EQ (unit.control (KNOB_ADDR_BYPASS).value, 1);
    EXPECT_EQ (unit.control (KNOB_ADDR_AUTOGAIN).value, 255);
    EXPECT_EQ (unit.control (KNOB_ADDR_SWITCH22).value, 1);
}

// Auto gain and switch 22 go out as their states, and switching them off is sent as well.
TEST_F (ProcessorSyncTest, AutoGainAndSwitch22GoOutAsTheirStates)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_AUTOGAIN, { 0, 300, 10 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());

    data().SetAutoGain (true);
    data().SetSwitch22 (true);
    ASSERT_TRUE (waitForKnobRequests (1));
    data().SetAutoGain (false);
    data().SetSwitch22 (false);
    ASSERT_TRUE (waitForKnobRequests (2));

    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (knobRequests(), (std::vector<std::string> { "/knob?5/265/22/1", "/knob?5/10/22/0" }));
}
