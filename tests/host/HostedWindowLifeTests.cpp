// Windows of the built binaries that come and go while their sessions go on: whichever
// window or instance goes first, the others keep following and driving their units, and one
// window opened and closed over and over while the host plays, automates and restores a state.

#include "HostedEditorSessionTest.h"
#include "HostedState.h"
#include "HostedUnits.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace HostedDisplay;
using namespace HostedEditorSession;
using HostedUnits::inputAddress;
using HostedUnits::unitRange;

namespace
{
// A host thread that repeats its step until stopped, then does its last work. It stops with
// its scope, so a failed assertion cannot leave it running.
class HostThread
{
public:
    HostThread (std::function<void()> step, std::function<void()> last = {})
        : thread (
            [this, step = std::move (step), last = std::move (last)]
            {
                while (! stopping)
                    step();
                if (last)
                    last();
            })
    {
    }

    ~HostThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// The orders in which three instances' windows can go.
std::vector<std::vector<size_t>> everyOrderOfThree()
{
    std::vector<size_t> order { 0, 1, 2 };
    std::vector<std::vector<size_t>> orders;
    do
        orders.push_back (order);
    while (std::next_permutation (order.begin(), order.end()));
    return orders;
}
}   // namespace

// Whichever window goes first, every other instance of the module goes on: host changes reach
// its unit within half a second and its open window follows its unit, whether the host only
// closes the window or removes the instance with it (a VST3 host with one run loop for all
// views once stopped every instance when one view went).
TEST_P (HostedEditorSessionTest, TheOtherInstanceGoesOnWhenOneWindowGoes)
{
    expectTheOthersGoOn (
        { { "the window closes", { 0 }, false }, { "the instance is removed with its window open", { 0 }, true } }, 2);
}

TEST_P (HostedEditorSessionTest, ThreeInstancesGoOnWhateverOrderTheirWindowsClose)
{
    std::vector<WindowLife> lives;
    for (const auto& order : everyOrderOfThree())
        lives.push_back ({ "windows close", order, false });
    expectTheOthersGoOn (lives, 3);
}

TEST_P (HostedEditorSessionTest, ThreeInstancesGoOnWhateverOrderTheyAreRemoved)
{
    std::vector<WindowLife> lives;
    for (const auto& order : everyOrderOfThree())
        lives.push_back ({ "instances are removed with their windows open", order, true });
    expectTheOthersGoOn (lives, 3);
}

// A host's session: the audio thread plays blocks, another thread automates two controls,
// and between and during twenty openings of the window the host restores states. Nothing
// crashes or hangs, and at the end the host saves, and the unit holds, the last automated
// values and the last restored one.
TEST_P (HostedEditorSessionTest, TheWindowComesAndGoesWhileTheHostPlaysAutomatesAndRestores)
{
    auto& unit = startUnit (unitA, unitInput);
    auto& session = createLinked (unit);
    ASSERT_NE (session.instance, nullptr);
    auto& instance = *session.instance;

    // Input L and Attack R are automated; the restored states differ in Output L.
    constexpr int automatedInput = 0, automatedAttack = 10, restoredOutput = 3;
    constexpr int attackAddress = 15, outputAddress = 3;
    constexpr float lastInput = 0.73f, lastAttack = 0.27f;
    const auto outputOfRound = [] (int round) { return 0.2f + 0.01f * (float) round; };
    const auto stateOfRound = [&] (int round)
    {
        juce::String children;
        for (int index = 0; index < 20; ++index)
        {
            const auto value = index == 2                 ? (float) unitProgram
                               : index == restoredOutput  ? outputOfRound (round)
                               : index < 16 && index != 8 ? 0.5f
                                                          : 0.0f;
            children << "<Knob" << index << ">" << value << "</Knob" << index << ">";
        }
        return HostedState::chunkWith (children + "<AutoGain>0</AutoGain><DualMono>0</DualMono>");
    };

    instance.prepareToPlay (48000.0, 512);
    std::atomic<int> blocks { 0 }, automations { 0 };
    std::atomic<double> longestBlockMs { 0.0 };
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    HostThread audio (
        [&]
        {
            buffer.clear();
            const auto start = now();
            instance.processBlock (buffer, midi);
            longestBlockMs = std::max (longestBlockMs.load(), now() - start);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        });
    auto* input = instance.getParameters()[automatedInput];
    auto* attack = instance.getParameters()[automatedAttack];
    HostThread automation (
        [&]
        {
            const auto step = automations++;
            input->setValue (0.01f * (float) (step % 100));
            attack->setValue (0.01f * (float) ((step * 7) % 100));
            std::this_thread::sleep_for (std::chrono::milliseconds (7));
        },
        [&]
        {
            input->setValue (lastInput);
            attack->setValue (lastAttack);
        });

    constexpr int rounds = 20;
    constexpr std::array<int, 5> openForMs { 0, 15, 60, 200, 400 };
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto opening = now();
        open (session, { 40, 40 });
        EXPECT_LT (now() - opening, HostedBounds::hangMs());
        PluginHost::pumpMessages (openForMs[(size_t) round % openForMs.size()]);
        // While open in even rounds, after closing in odd ones.
        if (round % 2 == 0)
            HostedState::restore (instance, GetParam(), stateOfRound (round));
        EXPECT_LT (close (session), HostedBounds::windowCloseMs());
        if (round % 2 == 1)
            HostedState::restore (instance, GetParam(), stateOfRound (round));
        PluginHost::pumpMessages (20);
    }

    automation.stop();
    const auto wholeSteps = [] (float value) { return (int) ((double) value * unitRange); };
    const auto lastOutput = outputOfRound (rounds - 1);
    EXPECT_TRUE (PluginHost::pumpUntil (
        [&]
        {
            return unit.control (inputAddress).value == wholeSteps (lastInput)
                   && unit.control (attackAddress).value == wholeSteps (lastAttack)
                   && unit.control (outputAddress).value == wholeSteps (lastOutput);
        },
        8000))
        << "the unit holds input " << unit.control (inputAddress).value << ", attack R "
        << unit.control (attackAddress).value << ", output " << unit.control (outputAddress).value;

    const auto saved = HostedState::current (instance, GetParam());
    EXPECT_NEAR (HostedState::knobText (saved, automatedInput).getDoubleValue(), lastInput, 1.0e-4);
    EXPECT_NEAR (HostedState::knobText (saved, automatedAttack).getDoubleValue(), lastAttack, 1.0e-4);
    EXPECT_NEAR (HostedState::knobText (saved, restoredOutput).getDoubleValue(), lastOutput, 1.0e-4);

    audio.stop();
    instance.releaseResources();
    EXPECT_GT (blocks.load(), 100) << "the audio thread hardly ran";
    EXPECT_GT (automations.load(), 100);
    EXPECT_LT (longestBlockMs.load(), TestDeadlines::scaled (1000)) << "a block waited on the window";
}
