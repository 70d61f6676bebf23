// The processor's synchronisation with a simulated unit, in this process: the processor is
// the master, finds the unit by broadcast and links it; the unit sends status datagrams.
// What the plug-in does is seen through the unit's received requests, the knobs, the host
// notifications and GlobalData. Only for the private test network.
#include "NetTestSupport.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"
#include "unit/ProcessorFixture.h"

#include "editor/VellmorinEditor.h"
#include "link/UnitProtocol.h"
#include "ui/MyImageButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

using namespace NetTestSupport;
using namespace UnitProtocol;
using Control = SimulatedUnit::Control;
using Fault = SimulatedUnit::Fault;

namespace
{
constexpr int statusIntervalMs = 30;
constexpr int unitLinkTimeoutMs = 15000;
constexpr int waitMs = 5000;
constexpr int settleMs = 500;   // several synchronisation runs
constexpr int picturesMs = 60000;   // the window's pictures decode slowly under the sanitizers


using Controls = std::map<int, Control>;

// Parameter changes the processor reports to its host.
class HostNotifications : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    bool has (int index) const
    {
        return std::any_of (changes.begin(), changes.end(), [index] (const auto& change) { return change.first == index; });
    }

    float last (int index) const
    {
        for (auto change = changes.rbegin(); change != changes.rend(); ++change)
            if (change->first == index)
                return change->second;
        return std::numeric_limits<float>::quiet_NaN();
    }

    std::vector<std::pair<int, float>> changes;
};

// Sends one text as status datagrams from the unit's address to the plug-in's status port,
// every 10 ms (the plug-in listens only while it fetches): for texts the simulated unit
// never sends, such as a status cut off after its rows.
class StatusDatagrams
{
public:
    explicit StatusDatagrams (std::string textToSend) : text (std::move (textToSend))
    {
        thread = std::thread ([this] {
            RawUdp from (unitAddress, 0);
            while (! stopping)
            {
                from.sendTo (text, plugInAddress, SimulatedUnit::Identity().statusPort);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    }

    ~StatusDatagrams()
    {
        stopping = true;
        thread.join();
    }

private:
    const std::string text;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

template <typename Case>
std::string nameOf (const testing::TestParamInfo<Case>& testCase)
{
    return testCase.param.name;
}

// The status text of the unit's current controls, cut off where the meters would begin.
std::string statusCutOffAfterRows (const SimulatedUnit& unit)
{
    const auto text = unit.statusText();
    return text.substr (0, text.find ("\"comp\""));
}

class ProcessorSyncTest : public ::testing::Test
{
protected:
    void TearDown() override { closeProcessor(); }

    void closeProcessor()
    {
        editor.reset();
        if (processor != nullptr)
            processor->removeListener (&host);
        processor.reset();
        ProcessorFixture::pump (20);
    }

    // Starts the unit with these controls (the others at 0 in 0 to 1023).
    void startUnit (const Controls& controls, int intervalMs = statusIntervalMs)
    {
        for (const auto& [address, control] : controls)
            unit.setControl (address, control);
        unit.setStatusInterval (intervalMs);
        ASSERT_TRUE (unit.start()) << unit.lastError();
    }

    // A new instance from a fresh install: it searches, finds the unit, links it and ends its
    // search (whose own requests are then all in).
    void link()
    {
        TestEnvironment::clearProductFolder();
        processor = std::make_unique<VellmorinProcessor>();
        processor->addListener (&host);
        ASSERT_TRUE (PluginHost::pumpUntil ([this] { return data().GetDeviceFound() && ! data().GetDeviceFinderRunning(); },
                                            unitLinkTimeoutMs));
    }

    // Linked, and the unit's positions recalled: the recall is what asks the editor to send the
    // display identifier back.
    void linkAndRecall()
    {
        ASSERT_NO_FATAL_FAILURE (link());
        ASSERT_TRUE (PluginHost::pumpUntil ([this] { return data().GetSendDBackIdRequest(); }, waitMs));
    }

    // The window decodes its pictures on a worker and, as it takes them, shows its loading
    // view; then it follows the unit's mode.
    void openEditor (int view = VellmorinEditor::ViewStereo)
    {
        editor.reset (processor->createEditorIfNeeded());
        auto* window = dynamic_cast<VellmorinEditor*> (editor.get());
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (PluginHost::pumpUntil ([window, view] { return ! window->ImagesLoading() && window->GetViewMode() == view; }, picturesMs))
            << "the window shows view " << window->GetViewMode();
    }

    std::vector<std::string> knobRequests() const { return pathsStartingWith ("/knob?"); }

    std::vector<std::string> pathsStartingWith (const std::string& prefix) const
    {
        std::vector<std::string> paths;
        for (const auto& request : unit.receivedRequests())
            if (request.path.rfind (prefix, 0) == 0)
                paths.push_back (request.path);
        return paths;
    }

    bool waitForKnobRequests (size_t count)
    {
        return PluginHost::pumpUntil ([this, count] { return knobRequests().size() >= count; }, waitMs);
    }

    // Keeps the last send time at now, so the request spacing holds every change back.
    void holdSendsFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            data().SetLastSendSystemTime (GlobalData::SystemTime::now());
            PluginHost::pumpMessages (10);
        }
        data().SetLastSendSystemTime (GlobalData::SystemTime::now());
    }

    void restore (const std::string& xml)
    {
        const auto chunk = ProcessorFixture::hostChunk (xml);
        ASSERT_GT (chunk.getSize(), 0u);
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (processor->IsStateLoaded());
    }

    // Every knob at 0.5, the Mode at this program, auto gain and dual mono on.
    static std::string dualMonoStateWithProgram (int program)
    {
        auto texts = ProcessorFixture::repeated ("0.5");
        texts[KnobMode] = std::to_string (program);
        return ProcessorFixture::root (ProcessorFixture::knobElements (texts) + "<AutoGain>1</AutoGain><DualMono>1</DualMono>");
    }

    std::map<int, int> unitValues() const
    {
        std::map<int, int> values;
        for (int address = 0; address < SimulatedUnit::addressCount; ++address)
            values[address] = unit.control (address).value;
        return values;
    }

    GlobalData& data() { return *processor->GetGlobalData(); }
    Knob& knob (int index) { return *processor->GetKnob (index); }
    int bypassShown (int row) { return processor->GetBypassButton (row)->getState(); }

    SimulatedUnit unit { SimulatedUnit::Identity::at (unitAddress) };
    HostNotifications host;
    std::unique_ptr<VellmorinProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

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

void PrintTo (const RecallCase& recall, std::ostream* out) { *out << recall.name; }

class ProcessorRecallTest : public ProcessorSyncTest, public testing::WithParamInterface<RecallCase>
{
};

const RecallCase recallCases[] = {
    { "DualMonoAndEdgesOfTheRange",
      {
          { KNOB_ADDR_INPUT, { 300, 1023, 0, 0, 0 } },
          { KNOB_ADDR_ATTACK, { 5, 5, 5, 0, 0 } },          // no range: no division by zero
          { KNOB_ADDR_MODE, { 12, 23, 0, 0, 0 } },          // dual mono, program 0
          { KNOB_ADDR_OUTPUT, { 150, 200, 100, 0, 0 } },    // minimum above zero
          { KNOB_ADDR_THRESH, { 2000, 1023, 0, 0, 0 } },    // above the maximum: clamped
          { KNOB_ADDR_INPUT2, { 1023, 1023, 0, 0, 0 } },
          { KNOB_ADDR_BYPASS, { 1, 1, 0, 0, 0 } },
          { KNOB_ADDR_AUTOGAIN, { 255, 255, 0, 0, 0 } },
      },
      { { KnobInputL, 0.29 }, { KnobAttackL, 0.0 }, { KnobMode, 0.0 }, { KnobOutputL, 0.5 }, { KnobThresholdL, 1.0 }, { KnobInputR, 1.0 } },
      true, true, 1 },
    { "StereoWithEverythingOff",
      {
          { KNOB_ADDR_INPUT, { 511, 1023, 0, 0, 0 } },
          { KNOB_ADDR_MODE, { 11, 23, 0, 0, 0 } },
          { KNOB_ADDR_ATTACK2, { 64, 255, 0, 0, 0 } },
          { KNOB_ADDR_BYPASS, { 0, 1, 0, 0, 0 } },
          { KNOB_ADDR_AUTOGAIN, { 0, 255, 0, 0, 0 } },
      },
      { { KnobInputL, 0.5 }, { KnobMode, 11.0 }, { KnobAttackR, 0.25 } },
      false, false, 0 },
};
} // namespace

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

INSTANTIATE_TEST_SUITE_P (Units, ProcessorRecallTest, testing::ValuesIn (recallCases),
                          nameOf<RecallCase>);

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
        { KnobAttackL, 0.5f, KNOB_ADDR_ATTACK, { 5, 5, 5 }, "/knob?0/5", 5 },               // no range
        { KnobOutputL, 1.0f, KNOB_ADDR_OUTPUT, { 0, 1023, 0 }, "/knob?3/1023", 1023 },      // the top is the maximum
        { KnobThresholdL, 0.7f, KNOB_ADDR_THRESH, { 0, 1000, 0 }, "/knob?8/700", 700 },     // not 699.99998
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
    CoreTestSupport::writeBytes (preset, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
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
        { KNOB_ADDR_MODE, { 14, 23, 0, 0, 1 }, KnobMode, 2.0, 2.0f },        // dual mono, program 2
    };

    ASSERT_NO_FATAL_FAILURE (startUnit ({ { KNOB_ADDR_MODE, { 3, 23, 0 } } }));
    ASSERT_NO_FATAL_FAILURE (linkAndRecall());
    data().CheckShowStereoView();

    for (const auto& move : moves)
    {
        SCOPED_TRACE ("address " + std::to_string (move.address));
        unit.setControl (move.address, move.moved);

        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return host.has (move.index) && data().GetManualOverwrite (move.index); }, waitMs));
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
        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return bypassShown (0) == state && bypassShown (1) == state; }, waitMs))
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

        const auto reached = [&] {
            return std::abs (data().GetKnobValue (KnobModeR) - status.right) < 1e-3
                && std::abs (data().GetKnobValue (KnobMeterL) - status.left) < 1e-3
                && data().GetKnobValue (KnobClipLeds) == (float) status.clip;
        };
        EXPECT_TRUE (PluginHost::pumpUntil (reached, waitMs))
            << data().GetKnobValue (KnobModeR) << " " << data().GetKnobValue (KnobMeterL) << " " << data().GetKnobValue (KnobClipLeds);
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
    ASSERT_TRUE (PluginHost::pumpUntil ([this] { return std::abs (data().GetKnobValue (KnobMeterL) + 20.013f) < 1e-3; }, waitMs));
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
    EXPECT_EQ (knobRequests(), std::vector<std::string> {
        "/knob?2/511.5/0/511/10/19/3/511/8/511/1/511/11/511/12/511/14/0/17/511/15/511/18/511/19/511/16/511/20/511/21/511/5/255" });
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
    EXPECT_EQ (knobRequests(), std::vector<std::string> {
        "/knob?2/1023.5/0/511/10/15/3/511/8/511/1/511/11/511/12/511/14/0/17/511/15/511/18/511/19/511/16/511/20/511/21/511/5/255" });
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

//==============================================================================
// Lost unit.

namespace
{
struct LostUnitCase
{
    std::string name;
    bool unitAnswersTcp;   // false: the unit is stopped
    bool editorOpen;
    int viewBefore, viewAfter;
};

void PrintTo (const LostUnitCase& lost, std::ostream* out) { *out << lost.name; }

class ProcessorLostUnitTest : public ProcessorSyncTest, public testing::WithParamInterface<LostUnitCase>
{
};

const LostUnitCase lostUnitCases[] = {
    { "SilentButReachableKeepsTheLink", true, true, 4, 4 },
    { "StoppedWithoutAnEditor", false, false, 4, 4 },
    { "StoppedWhileTheEditorShowsTheStereoView", false, true, 4, 5 },
    { "StoppedWhileTheEditorShowsTheDualMonoView", false, true, 80, 80 },
};
} // namespace

// More than ten fetches without a datagram lead to a probe; only a failed probe loses the
// unit, and only an editor in the stereo view is asked to show the no-device view. An open
// window takes the requests at once, so it is seen in the window's own view.
TEST_P (ProcessorLostUnitTest, SilenceLeadsToAProbeThatDecidesTheLink)
{
    const auto& lost = GetParam();
    constexpr int dualMonoView = 80, stereoProgram = 3, dualMonoProgram = 12 + 3;
    const int mode = lost.viewBefore == dualMonoView ? dualMonoProgram : stereoProgram;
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

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorLostUnitTest, testing::ValuesIn (lostUnitCases),
                          nameOf<LostUnitCase>);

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
