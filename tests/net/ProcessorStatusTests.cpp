// What the processor takes from its linked unit's status datagrams: controls moved by hand,
// the bypass, the meters, clip LEDs and screen brightness, and a status cut off after its
// rows. Against a simulated unit, only for the private test network.
#include "ProcessorSyncTest.h"

#include "link/UnitProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ProcessorSyncTesting;
using namespace UnitProtocol;
using Control = SimulatedUnit::Control;

//==============================================================================
// The way back.

// A control moved by hand on the unit follows the unit: the host is told, the knob moves,
// the LED over it lights, and nothing is sent back, also once the hand lets go.
TEST_F (ProcessorSyncTest, AControlMovedByHandOnTheUnitFollowsTheUnitAndNothingGoesBack)
{
    struct HandMove
    {
        int address;
        Control moved;
        int index;
        double knobValue;
        float hostValue;
    };
    const HandMove moves[] = {
        { KNOB_ADDR_INPUT, { 700, 1023, 0, 0, 1 }, KnobInputL, 0.68, 700.0f / 1023.0f },
        { KNOB_ADDR_ATTACK2, { 5, 5, 5, 0, 1 }, KnobAttackR, 0.0, 0.0f },   // no range
        { KNOB_ADDR_MODE, { 14, 23, 0, 0, 1 }, KnobMode, 2.0, 2.0f },       // dual mono, program 2
    };

    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 3, 23, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    data().CheckShowStereoView();

    for (const auto& move : moves)
    {
        SCOPED_TRACE ("address " + std::to_string (move.address));
        unit.setControl (move.address, move.moved);

        ASSERT_TRUE (PluginHost::pumpUntil (
            [&] { return host.has (move.index) && data().GetManualOverwrite (move.index); }, waitMs));
        EXPECT_NEAR (host.last (move.index), move.hostValue, 1e-6);
        EXPECT_NEAR (knob (move.index).getValue(), move.knobValue, 1e-6);
        EXPECT_NEAR (processor->getParameter (move.index), move.knobValue, 1e-6);

        unit.setMovedByHand (move.address, false);
        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return ! data().GetManualOverwrite (move.index); }, waitMs));
    }

    // The Mode's move to 14 switched to dual mono quietly, with one view request.
    EXPECT_TRUE (data().GetDualMono());
    EXPECT_FALSE (data().GetDualMonoOn());
    EXPECT_TRUE (data().CheckShowDualMonoView());
    EXPECT_FALSE (data().GetShowStereoView());

    PluginHost::pumpMessages (settleMs);
    EXPECT_TRUE (knobRequests().empty()) << knobRequests().front();
}

// The view request of a Mode moved by hand is raised when the mode changes, not on every
// status that still carries the moved mark.
TEST_F (ProcessorSyncTest, AModeHeldByHandRaisesItsViewRequestOnce)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 3, 23, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    data().CheckShowStereoView();

    unit.setControl (KNOB_ADDR_MODE, { 14, 23, 0, 0, 1 });
    ASSERT_TRUE (PluginHost::pumpUntil ([this] { return data().CheckShowDualMonoView(); }, waitMs));

    PluginHost::pumpMessages (settleMs);
    EXPECT_FALSE (data().GetShowDualMonoView());
    EXPECT_FALSE (data().GetShowStereoView());
    EXPECT_EQ (knob (KnobMode).getValue(), 2.0);
}

TEST_F (ProcessorSyncTest, TheBypassSwitchedOnTheUnitShowsOnBothButtons)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_BYPASS, { 0, 1, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());

    for (const int state : { 1, 0 })
    {
        unit.setControl (KNOB_ADDR_BYPASS, { state, 1, 0 });
        EXPECT_TRUE (
            PluginHost::pumpUntil ([&] { return bypassShown (0) == state && bypassShown (1) == state; }, waitMs))
            << "state " << state;
    }

    PluginHost::pumpMessages (settleMs);
    EXPECT_TRUE (knobRequests().empty()) << knobRequests().front();
}

//==============================================================================
// Meters, clip LEDs and brightness.

TEST_F (ProcessorSyncTest, TheMetersAndClipLedsFollowTheStatus)
{
    struct Meters
    {
        float compFirst, compSecond;
        float right, left;   // GlobalData slots 19 and 8
        int clip;
    };
    const Meters statuses[] = {
        { -20000.0f, 0.0f, -20.012996f, 0.0f, 1 },
        { -25000.0f, 3000.0f, -27.308924f, 20.232479f, 6 },   // below -21 the linear part is added
        { 0.0f, -21000.0f, 0.0f, -20.272905f, 0 },
    };

    ASSERT_NO_FATAL_FAILURE (startUnit ({}));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());

    for (const auto& status : statuses)
    {
        SCOPED_TRACE ("comp " + std::to_string (status.compFirst) + ", " + std::to_string (status.compSecond));
        unit.setComp (status.compFirst, status.compSecond);
        unit.setClipBits (status.clip);

        const auto reached = [&]
        {
            return std::abs (data().GetKnobValue (KnobModeR) - status.right) < 1e-3
                   && std::abs (data().GetKnobValue (KnobMeterL) - status.left) < 1e-3
                   && data().GetKnobValue (KnobClipLeds) == (float) status.clip;
        };
        EXPECT_TRUE (PluginHost::pumpUntil (reached, waitMs))
            << data().GetKnobValue (KnobModeR) << " " << data().GetKnobValue (KnobMeterL) << " "
            << data().GetKnobValue (KnobClipLeds);
        EXPECT_TRUE (data().CheckKnobChanged (KnobClipLeds));
    }

    EXPECT_FALSE (host.has (KnobMeterL)) << "the meters are not the host's";
    EXPECT_TRUE (knobRequests().empty()) << knobRequests().front();
}

// Rows are kept as far as they were read; the program and the meters come only from a
// complete status.
TEST_F (ProcessorSyncTest, AStatusCutOffAfterItsRowsKeepsTheRowsAndNothingElse)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 3, 23, 0 } }, { KNOB_ADDR_BYPASS, { 0, 1, 0 } } }));
    unit.setComp (0.0f, -20000.0f);
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    ASSERT_TRUE (PluginHost::pumpUntil ([this] { return std::abs (data().GetKnobValue (KnobMeterL) + 20.013f) < 1e-3; },
                                        waitMs));
    ASSERT_EQ (data().GetProgramNumber(), 4);
    unit.setStatusInterval (0);
    PluginHost::pumpMessages (100);   // a datagram on its way carries the controls below no more

    unit.setControl (KNOB_ADDR_BYPASS, { 1, 1, 0 });
    unit.setControl (KNOB_ADDR_MODE, { 5, 23, 0 });
    unit.setComp (-25000.0f, -25000.0f);
    const StatusDatagrams cutOff (statusCutOffAfterRows (unit));

    ASSERT_TRUE (PluginHost::pumpUntil ([this] { return bypassShown (0) == 1 && bypassShown (1) == 1; }, waitMs));
    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (data().GetProgramNumber(), 4);
    EXPECT_NEAR (data().GetKnobValue (KnobMeterL), -20.013f, 1e-3);
    EXPECT_EQ (data().GetKnobValue (KnobModeR), 0.0f);
    EXPECT_TRUE (knobRequests().empty()) << knobRequests().front();
}

TEST_F (ProcessorSyncTest, TheScreenBrightnessGoesOutAndTheUnitsRangeComesBackQuietly)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_DBRIGHT, { 60, 100, 5 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());

    EXPECT_TRUE (PluginHost::pumpUntil ([this] { return data().GetScreenBrightness() == 60.0f; }, waitMs));
    EXPECT_EQ (data().GetScreenBrightnessMax(), 100.0f);
    EXPECT_EQ (data().GetScreenBrightnessMin(), 5.0f);
    EXPECT_FALSE (data().GetScreenBrightnessChanged());

    data().SetScreenBrightness (40.7f);
    ASSERT_TRUE (waitForKnobRequests (1));
    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (knobRequests(), std::vector<std::string> { "/knob?7/40" });
    EXPECT_EQ (unit.control (KNOB_ADDR_DBRIGHT).value, 40);
}
