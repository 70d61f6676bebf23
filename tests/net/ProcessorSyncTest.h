// The processor's synchronisation with a simulated unit, in this process: the processor is
// the master, finds the unit by broadcast and links it; the unit sends status datagrams.
// What the plug-in does is seen through the unit's received requests, the knobs, the host
// notifications and GlobalData. Only for the private test network.
#pragma once

#include "NetTestSupport.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"
#include "unit/ProcessorFixture.h"

#include "editor/VellmorinEditor.h"
#include "ui/MyImageButton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ProcessorSyncTesting
{
inline constexpr int statusIntervalMs = 30;
inline constexpr int unitLinkTimeoutMs = 15000;
inline constexpr int waitMs = 5000;
inline constexpr int settleMs = 500;       // several synchronisation runs
inline constexpr int picturesMs = 60000;   // the window's pictures decode slowly under the sanitizers

using Controls = std::map<int, SimulatedUnit::Control>;

// Parameter changes the processor reports to its host.
class HostNotifications : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    bool has (int index) const;
    float last (int index) const;

    std::vector<std::pair<int, float>> changes;
};

// Sends one text as status datagrams from the unit's address to the plug-in's status port,
// every 10 ms (the plug-in listens only while it fetches): for texts the simulated unit
// never sends, such as a status cut off after its rows.
class StatusDatagrams
{
public:
    explicit StatusDatagrams (std::string textToSend);
    ~StatusDatagrams();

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
std::string statusCutOffAfterRows (const SimulatedUnit& unit);
}   // namespace ProcessorSyncTesting

class ProcessorSyncTest : public ::testing::Test
{
protected:
    using Controls = ProcessorSyncTesting::Controls;

    void TearDown() override { closeProcessor(); }

    void closeProcessor();

    // Starts the unit with these controls (the others at 0 in 0 to 1023).
    void startUnit (const Controls& controls, int intervalMs = ProcessorSyncTesting::statusIntervalMs);

    // A new instance from a fresh install: it searches, finds the unit, links it and ends its
    // search (whose own requests are then all in).
    void link();

    // Linked, and the unit's positions recalled: the recall is what asks the editor to send the
    // display identifier back.
    void linkAndRecall();

    // The window decodes its pictures on a worker and, as it takes them, shows its loading
    // view; then it follows the unit's mode.
    void openEditor (int view = ViewStereo);

    std::vector<std::string> knobRequests() const { return pathsStartingWith ("/knob?"); }

    std::vector<std::string> pathsStartingWith (const std::string& prefix) const;

    bool waitForKnobRequests (size_t count);

    // Keeps the last send time at now, so the request spacing holds every change back.
    void holdSendsFor (int milliseconds);

    void restore (const std::string& xml);

    // Every knob at 0.5, the Mode at this program, auto gain and dual mono on.
    static std::string dualMonoStateWithProgram (int program);

    std::map<int, int> unitValues() const;

    GlobalData& data() { return *processor->GetGlobalData(); }
    Knob& knob (int index) { return *processor->GetKnob (index); }
    int bypassShown (int row) { return processor->GetBypassButton (row)->getState(); }

    SimulatedUnit unit { SimulatedUnit::Identity::at (unitAddress) };
    ProcessorSyncTesting::HostNotifications host;
    std::unique_ptr<VellmorinProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
