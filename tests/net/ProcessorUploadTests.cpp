// The full upload of a state the host restores, against a simulated unit: from the unit's
// status, or from its status page when no status came. Only for the private test network.
#include "ProcessorSyncTest.h"

#include "link/UnitProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProcessorSyncTesting;
using namespace UnitProtocol;
using Fault = SimulatedUnit::Fault;

//==============================================================================
// Full upload.

TEST_F (ProcessorSyncTest, ARestoredStateGoesOutAsOneFullUploadWithTheModeInDualMono)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 3, 23, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    ASSERT_FALSE (data().GetDualMono());

    ASSERT_NO_FATAL_FAILURE (restore (dualMonoStateWithProgram (7)));

    ASSERT_TRUE (waitForKnobRequests (1));
    PluginHost::pumpMessages (settleMs);
    // Switch 22 is no part of it; the bypass is the one last shown (the state's Knob8 is a meter).
    EXPECT_EQ (knobRequests(),
               std::vector<std::string> { "/knob?2/511.5/0/511/10/19/3/511/8/511/1/511/11/511/12/511/14/0/17/511/"
                                          "15/511/18/511/19/511/16/511/20/511/21/511/5/255" });
    EXPECT_FALSE (processor->IsStateLoaded());
    EXPECT_EQ (unit.control (KNOB_ADDR_MODE).value, 19);
}

// Without any status the upload first waits for one (eleven fetches 100 ms apart), then reads
// the status page, and sends from the ranges it holds.
TEST_F (ProcessorSyncTest, WithoutAStatusTheFullUploadWaitsThenReadsTheStatusPage)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 0, 23, 0 } }, { KNOB_ADDR_INPUT, { 0, 2047, 0 } } }, 0));
    ASSERT_NO_FATAL_FAILURE (link());
    unit.clearReceived();

    const auto restored = juce::Time::getMillisecondCounter();
    ASSERT_NO_FATAL_FAILURE (restore (dualMonoStateWithProgram (3)));

    ASSERT_TRUE (waitForKnobRequests (1));
    EXPECT_GE (juce::Time::getMillisecondCounter() - restored, 1000u) << "the eleven fetches were not waited for";
    ASSERT_FALSE (unit.receivedRequests().empty());
    EXPECT_EQ (unit.receivedRequests().front().path, "/info");
    EXPECT_EQ (knobRequests(),
               std::vector<std::string> { "/knob?2/1023.5/0/511/10/15/3/511/8/511/1/511/11/511/12/511/14/0/17/511/"
                                          "15/511/18/511/19/511/16/511/20/511/21/511/5/255" });
}

// An empty status page leaves nothing to send from: the mark stays, and the page is asked
// again later, at most every two seconds, until the upload can go.
TEST_F (ProcessorSyncTest, AnEmptyStatusPageSendsNothingAndTheUploadIsTriedAgain)
{
    ASSERT_NO_FATAL_FAILURE (startUnit ({}, 0));
    ASSERT_NO_FATAL_FAILURE (link());
    unit.setFault (Fault::closingEarly);
    unit.clearReceived();

    ASSERT_NO_FATAL_FAILURE (restore (dualMonoStateWithProgram (3)));
    const auto infoRequests = [this] { return pathsStartingWith ("/info").size(); };

    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return infoRequests() >= 2; }, 2 * waitMs));
    PluginHost::pumpMessages (1500);
    EXPECT_EQ (infoRequests(), 2u) << "asked again within two seconds";
    EXPECT_TRUE (knobRequests().empty()) << knobRequests().front();
    EXPECT_TRUE (processor->IsStateLoaded());
    EXPECT_TRUE (data().GetDeviceFound());

    unit.setFault (Fault::none);
    ASSERT_TRUE (waitForKnobRequests (1));
    EXPECT_FALSE (processor->IsStateLoaded());
}

// The recall tells the host the unit's positions; a VST3 host hands told values back to the
// plug-in later, through its own queue. When a session was restored in between, that echo is
// no word of the host's: the session stays on the knobs and on the unit. A value of the host's
// own ends the watch, and after that even the old value counts again.
TEST_F (ProcessorSyncTest, TheHostsEchoOfTheUnitsPositionsDoesNotTurnARestoredSessionBack)
{
    ASSERT_NO_FATAL_FAILURE (
        startUnit ({ { KNOB_ADDR_INPUT, { 200, 1023, 0 } }, { KNOB_ADDR_OUTPUT, { 300, 1023, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    ASSERT_TRUE (host.has (KnobInputL) && host.has (KnobOutputL));
    const float toldInput = host.last (KnobInputL), toldOutput = host.last (KnobOutputL);
    ASSERT_NEAR (toldInput, 200.0f / 1023.0f, 0.01f);

    ASSERT_NO_FATAL_FAILURE (restore (dualMonoStateWithProgram (3)));
    ASSERT_TRUE (waitForKnobRequests (1));
    ASSERT_EQ (unit.control (KNOB_ADDR_INPUT).value, 511);

    // The host's queue hands back what it was told before the session came.
    processor->setParameter (KnobInputL, toldInput);
    processor->setParameter (KnobOutputL, toldOutput);
    PluginHost::pumpMessages (settleMs);
    EXPECT_EQ (knobRequests().size(), 1u) << "sent: " << knobRequests().back();
    EXPECT_EQ (unit.control (KNOB_ADDR_INPUT).value, 511);
    EXPECT_EQ (unit.control (KNOB_ADDR_OUTPUT).value, 511);
    EXPECT_NEAR (knob (KnobInputL).getValue(), 0.5, 1e-6);
    EXPECT_NEAR (processor->getParameter (KnobOutputL), 0.5f, 1e-6f);

    // The host's own automation goes out, and once it has spoken the old value is its too.
    for (const float value : { 0.75f, toldInput })
    {
        const auto sent = knobRequests().size();
        processor->setParameter (KnobInputL, value);
        ASSERT_TRUE (waitForKnobRequests (sent + 1));
        EXPECT_EQ (unit.control (KNOB_ADDR_INPUT).value, (int) (value * 1023.0f));
    }
}
