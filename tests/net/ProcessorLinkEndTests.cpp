// Where the link ends: a unit that falls silent, which a probe keeps or loses, and an
// instance that closes while a send waits for a slow unit. Against a simulated unit, only for
// the private test network.
#include "ProcessorSyncTest.h"

#include "link/UnitProtocol.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProcessorSyncTesting;
using namespace UnitProtocol;
using Fault = SimulatedUnit::Fault;

//==============================================================================
// Lost unit.

namespace
{
struct LostUnitCase
{
    std::string name;
    bool unitAnswersTcp;   // false: the unit is stopped
    bool editorOpen;
    ViewMode viewBefore, viewAfter;
};

void PrintTo (const LostUnitCase& lost, std::ostream* out)
{
    *out << lost.name;
}

class ProcessorLostUnitTest : public ProcessorSyncTest, public testing::WithParamInterface<LostUnitCase>
{
};

const LostUnitCase lostUnitCases[] = {
    { "SilentButReachableKeepsTheLink", true, true, ViewStereo, ViewStereo },
    { "StoppedWithoutAnEditor", false, false, ViewStereo, ViewStereo },
    { "StoppedWhileTheEditorShowsTheStereoView", false, true, ViewStereo, ViewNoDevice },
    { "StoppedWhileTheEditorShowsTheDualMonoView", false, true, ViewDualMono, ViewDualMono },
};
}   // namespace

// More than ten fetches without a datagram lead to a probe; only a failed probe loses the
// unit, and only an editor in the stereo view is asked to show the no-device view. An open
// window takes the requests at once, so it is seen in the window's own view.
TEST_P (ProcessorLostUnitTest, SilenceLeadsToAProbeThatDecidesTheLink)
{
    const auto& lost = GetParam();
    constexpr int stereoProgram = 3, dualMonoProgram = 12 + 3;
    const int mode = lost.viewBefore == ViewDualMono ? dualMonoProgram : stereoProgram;
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { mode, 23, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    VellmorinEditor* window = nullptr;
    if (lost.editorOpen)
    {
        ASSERT_NO_FATAL_FAILURE (openEditor (lost.viewBefore));
        window = dynamic_cast<VellmorinEditor*> (editor.get());
    }
    else
    {
        data().SetViewMode (lost.viewBefore);
    }
    data().CheckRepaintRequest();

    if (lost.unitAnswersTcp)
    {
        unit.setStatusInterval (0);
        PluginHost::pumpMessages (3000);   // room for more than eleven empty fetches
        EXPECT_TRUE (data().GetDeviceFound());

        unit.setStatusInterval (statusIntervalMs);
        knob (KnobInputL).setValue (0.5, juce::sendNotificationSync);
        EXPECT_TRUE (waitForKnobRequests (1)) << "the synchronisation goes on";
    }
    else
    {
        unit.stop();
        ASSERT_TRUE (PluginHost::pumpUntil ([this] { return ! data().GetDeviceFound(); }, 15000));
    }

    if (window != nullptr)
    {
        PluginHost::pumpMessages (settleMs);
        EXPECT_EQ (window->GetViewMode(), lost.viewAfter);
    }
    else
    {
        EXPECT_EQ (data().GetRepaintRequest(), ! lost.unitAnswersTcp);
        EXPECT_FALSE (data().GetShowNoDeviceView());
    }
    EXPECT_EQ (data().GetViewMode(), lost.viewAfter);
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorLostUnitTest, testing::ValuesIn (lostUnitCases), nameOf<LostUnitCase>);

//==============================================================================
// Closing.

// A send thread still waiting for a slow unit does not hold the closing instance up.
TEST_F (ProcessorSyncTest, ClosingDoesNotWaitForASendToASlowUnit)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({}));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    unit.setSlowReplyMs (10000);
    unit.setFault (Fault::slow);

    processor->setParameter (KnobInputL, 0.5f);
    ASSERT_TRUE (waitForKnobRequests (1));
    ASSERT_GT (processor->GetLiveWorkerCount(), 0);

    const auto start = juce::Time::getMillisecondCounter();
    closeProcessor();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
}
