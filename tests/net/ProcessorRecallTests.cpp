// The recall of a newly linked unit's positions, whether found by the search or chosen in
// the menu, against a simulated unit. Only for the private test network.
#include "ProcessorSyncTest.h"

#include "link/UnitProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace ProcessorSyncTesting;
using namespace UnitProtocol;
using Control = SimulatedUnit::Control;

//==============================================================================
// Recall.

namespace
{
struct RecallCase
{
    std::string name;
    Controls controls;
    std::map<int, double> knobs;   // knob index and the value it holds afterwards
    bool dualMono = false, autoGain = false;
    int bypass = 0;
};

void PrintTo (const RecallCase& recall, std::ostream* out)
{
    *out << recall.name;
}

class ProcessorRecallTest : public ProcessorSyncTest, public testing::WithParamInterface<RecallCase>
{
};

const RecallCase recallCases[] = {
    { "DualMonoAndEdgesOfTheRange",
      {
          { KNOB_ADDR_INPUT, { 300, 1023, 0, 0, 0 } },
          { KNOB_ADDR_ATTACK, { 5, 5, 5, 0, 0 } },         // no range: no division by zero
          { KNOB_ADDR_MODE, { 12, 23, 0, 0, 0 } },         // dual mono, program 0
          { KNOB_ADDR_OUTPUT, { 150, 200, 100, 0, 0 } },   // minimum above zero
          { KNOB_ADDR_THRESH, { 2000, 1023, 0, 0, 0 } },   // above the maximum: clamped
          { KNOB_ADDR_INPUT2, { 1023, 1023, 0, 0, 0 } },
          { KNOB_ADDR_BYPASS, { 1, 1, 0, 0, 0 } },
          { KNOB_ADDR_AUTOGAIN, { 255, 255, 0, 0, 0 } },
      },
      { { KnobInputL, 0.29 },
        { KnobAttackL, 0.0 },
        { KnobMode, 0.0 },
        { KnobOutputL, 0.5 },
        { KnobThresholdL, 1.0 },
        { KnobInputR, 1.0 } },
      true,
      true,
      1 },
    { "StereoWithEverythingOff",
      {
          { KNOB_ADDR_INPUT, { 511, 1023, 0, 0, 0 } },
          { KNOB_ADDR_MODE, { 11, 23, 0, 0, 0 } },
          { KNOB_ADDR_ATTACK2, { 64, 255, 0, 0, 0 } },
          { KNOB_ADDR_BYPASS, { 0, 1, 0, 0, 0 } },
          { KNOB_ADDR_AUTOGAIN, { 0, 255, 0, 0, 0 } },
      },
      { { KnobInputL, 0.5 }, { KnobMode, 11.0 }, { KnobAttackR, 0.25 } },
      false,
      false,
      0 },
};
}   // namespace

// The recall takes the unit's positions and the unit's own states quietly, and nothing goes
// back: the unit's controls stay exactly as they were.
TEST_P (ProcessorRecallTest, TheInstanceTakesTheUnitsPositionsAndSendsNothingBack)
{
    const auto& recall = GetParam();
    ASSERT_NO_FATAL_FAILURE (startUnit (recall.controls));
    const auto before = unitValues();
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    PluginHost::pumpMessages (settleMs);

    for (const auto& [index, value] : recall.knobs)
    {
        EXPECT_NEAR (knob (index).getValue(), value, 1e-6) << "knob " << index;
        EXPECT_NEAR (processor->getParameter (index), value, 1e-6) << "host value " << index;
    }
    for (int index = 0; index < KnobTable::hostParameterCount; ++index)
        EXPECT_TRUE (std::isfinite (processor->getParameter (index))) << index;

    EXPECT_EQ (data().GetDualMono(), recall.dualMono);
    EXPECT_EQ (data().GetShowDualMonoView(), recall.dualMono);
    EXPECT_EQ (data().GetShowStereoView(), ! recall.dualMono);
    EXPECT_EQ (data().GetAutoGain(), recall.autoGain);
    EXPECT_FALSE (data().GetAutoGainChanged());
    EXPECT_FALSE (data().GetDualMonoOn());
    EXPECT_EQ (bypassShown (0), recall.bypass);
    EXPECT_EQ (bypassShown (1), recall.bypass);

    EXPECT_TRUE (knobRequests().empty()) << knobRequests().front();
    EXPECT_EQ (unitValues(), before);
}

INSTANTIATE_TEST_SUITE_P (Units, ProcessorRecallTest, testing::ValuesIn (recallCases), nameOf<RecallCase>);

// A status that stops after its rows is no status: the recall waits for a complete one.
TEST_F (ProcessorSyncTest, TheRecallWaitsForTheUnitsFirstCompleteStatus)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_INPUT, { 300, 1023, 0, 0, 0 } } }, 0));
    ASSERT_NO_FATAL_FAILURE (link());

    {
        const StatusDatagrams cutOff (statusCutOffAfterRows (unit));
        PluginHost::pumpMessages (1000);
        EXPECT_FALSE (data().GetSendDBackIdRequest()) << "recalled from an incomplete status";
        EXPECT_EQ (knob (KnobInputL).getValue(), 0.0);
    }

    const StatusDatagrams complete (unit.statusText());
    ASSERT_TRUE (PluginHost::pumpUntil ([this] { return data().GetSendDBackIdRequest(); }, waitMs));
    EXPECT_NEAR (knob (KnobInputL).getValue(), 0.29, 1e-6);
    EXPECT_TRUE (data().GetDeviceFound()) << "the unit answered TCP all along";
}

// A unit chosen in the menu is recalled like a newly linked one, while the unit linked before
// still sends its status to the same port; neither unit is sent anything.
TEST_F (ProcessorSyncTest, AUnitChosenInTheMenuIsRecalled)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_INPUT, { 300, 1023, 0 } } }));
    auto identity = SimulatedUnit::Identity::at ("192.0.2.11", "VELMOR 02");
    identity.serial = "VM00000002";
    SimulatedUnit chosen (identity);
    chosen.setControl (KNOB_ADDR_INPUT, { 800, 1023, 0 });
    chosen.setControl (KNOB_ADDR_MODE, { 16, 23, 0 });
    chosen.setStatusInterval (statusIntervalMs);
    chosen.setAnswersDiscovery (false);   // the search links the first unit
    ASSERT_TRUE (chosen.start()) << chosen.lastError();
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    ASSERT_NEAR (knob (KnobInputL).getValue(), 0.29, 1e-6);
    data().CheckSendDBackIdRequest();

    data().SetDeviceIp (identity.address);
    data().SetDeviceSelected (true);

    ASSERT_TRUE (PluginHost::pumpUntil ([this] { return data().GetSendDBackIdRequest(); }, waitMs));
    EXPECT_NEAR (knob (KnobInputL).getValue(), 0.78, 1e-6);
    EXPECT_EQ (knob (KnobMode).getValue(), 4.0);
    EXPECT_TRUE (data().GetDualMono());
    EXPECT_EQ (data().GetSerial(), identity.serial);

    PluginHost::pumpMessages (settleMs);
    EXPECT_TRUE (knobRequests().empty()) << knobRequests().front();
    for (const auto& request : chosen.receivedRequests())
        EXPECT_NE (request.path.rfind ("/knob?", 0), 0u) << request.path;
}
