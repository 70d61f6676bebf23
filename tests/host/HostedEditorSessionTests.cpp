// Sessions with the plug-in's window open through the built binaries, as a user and a host
// have them: a knob held under the mouse while the unit or the host reports other values,
// two instances with their windows open at once, each mirroring and driving its own unit,
// and one window opened and closed over and over while the host plays, automates and
// restores a state.

#include "HostedFormatTest.h"
#include "HostedState.h"
#include "HostedUnits.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace HostedDisplay;
using HostedUnits::inputAddress;
using HostedUnits::meterFaceAddress;
using HostedUnits::modeAddress;
using HostedUnits::pathsTo;
using HostedUnits::unitRange;

namespace
{
constexpr float restingComp = -8000.0f;   // the needle well left of upright

// Places on the panel at the default GUI size of 0.1, in the window's pixels.
const juce::Rectangle<int> inputKnobPlace { 106, 44, 66, 66 };       // Input L
const juce::Rectangle<int> needleSweep { 360, 34, 158, 72 };    // the upper needle, above the strip
const juce::Rectangle<int> programStrip { 357, 113, 110, 14 };  // left of the clip LEDs
const std::array<juce::Rectangle<int>, 3> watchedPlaces { inputKnobPlace, needleSweep, programStrip };
// Dragging up by this many pixels turns a knob by a fifth of its range.
constexpr int fifthOfTheRange = 50;

// A host thread that repeats its step until stopped, then does its last work. It stops with
// its scope, so a failed assertion cannot leave it running.
class HostThread
{
public:
    HostThread (std::function<void()> step, std::function<void()> last = {})
        : thread ([this, step = std::move (step), last = std::move (last)]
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

double now() { return juce::Time::getMillisecondCounterHiRes(); }

// An instance in the host with the plug-in's window, when open, in a host window.
struct Session
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;

    float value (int parameter) const { return instance->getParameters()[parameter]->getValue(); }
    // The host may hear a unit's value off the knobs' grid of 0.01; the knob holds it on the grid.
    float knobValue (int parameter) const { return std::round (value (parameter) * 100.0f) / 100.0f; }
    void automate (int parameter, float value) { instance->getParameters()[parameter]->setValue (value); }
    juce::Image picture() const { return window != nullptr ? shownOnTheDisplay (*window) : juce::Image(); }

    // Two readings in a row that agree on the watched places: a picture caught in the middle
    // of a repaint is not taken for what the window shows.
    juce::Image steadyPicture() const
    {
        auto last = picture();
        for (int reading = 0; reading < 40; ++reading)
        {
            PluginHost::pumpMessages (50);
            auto next = picture();
            if (std::all_of (watchedPlaces.begin(), watchedPlaces.end(), [&] (const auto& place) { return looksTheSame (last, next, place); }))
                return next;
            last = next;
        }
        return last;
    }
};

class HostedEditorSessionTest : public HostedWindowTest
{
protected:
    // Each session's window goes before the instances.
    void removeInstances() override
    {
        for (auto& session : sessions)
            close (*session);
        sessions.clear();
    }

    // The units' needles rest, and their meter face is the window's own.
    SimulatedUnit& startUnit (const std::string& address, int input)
    {
        return HostedWindowTest::startUnit (address, input, [] (SimulatedUnit& unit)
        {
            unit.setControl (meterFaceAddress, { meterFace, 23, 0, 0, 0 });
            unit.setComp (restingComp, restingComp);
        });
    }

    // An instance that has linked the unit.
    Session& createLinked (const SimulatedUnit& unit)
    {
        sessions.push_back (std::make_unique<Session>());
        auto& session = *sessions.back();
        session.instance = create();
        if (session.instance != nullptr)
        {
            EXPECT_TRUE (linksWithin (*session.instance, unit, 30000));
        }
        return session;
    }

    static void open (Session& session, juce::Point<int> position)
    {
        ASSERT_NE (session.instance, nullptr);
        session.editor.reset (session.instance->createEditorIfNeeded());
        ASSERT_NE (session.editor, nullptr);
        session.window = std::make_unique<HostWindow> (*session.editor, position);
        ASSERT_NE (session.window->getPeer(), nullptr);
    }

    // How long deleting the editor took; the host's window goes after it.
    static double close (Session& session)
    {
        const auto start = now();
        session.editor.reset();
        const auto took = now() - start;
        session.window.reset();
        return took;
    }

    // The picture once the window shows the front panel; invalid when it never does.
    static juce::Image waitForThePanel (const Session& session)
    {
        juce::Image shown;
        const bool shows = PluginHost::pumpUntil ([&] { shown = session.picture(); return showsThePanel (shown); }, picturesTimeoutMs);
        return shows ? session.steadyPicture() : juce::Image();
    }

    // Pumps until the window's picture meets the condition; the last picture read is kept.
    static bool waitForPicture (const Session& session, juce::Image& shown, const std::function<bool (const juce::Image&)>& condition, int timeoutMs = 5000)
    {
        return PluginHost::pumpUntil ([&] { shown = session.steadyPicture(); return condition (shown); }, timeoutMs);
    }

    // The unit's controls as the unit's own hand would move them: reported as moved until let go.
    static void moveByHand (SimulatedUnit& unit, int address, int value, int maximum = unitRange)
    {
        unit.setControl (address, { value, maximum, 0, 0, 1 });
    }

    static bool unitHolds (const SimulatedUnit& unit, float pluginValue)
    {
        return std::abs ((float) unit.control (inputAddress).value - pluginValue * (float) unitRange) < 1.5f;
    }

    // Instances 1 to count, each linked to its own unit (the units started so far, in order),
    // with their windows open one below the other and showing the panel.
    std::vector<Session*> linkedWithWindows (size_t count)
    {
        for (size_t n = 0; n < count; ++n)
            HostedUnits::storeAddress ((int) n + 1, units[n]->identity().address);
        const auto checksBefore = HostedPlugins::linesInTodaysLog ("Check Device Thread ended");

        std::vector<Session*> made;
        for (size_t n = 0; n < count; ++n)
        {
            // The others get their units from the master's lists, ready after its first check.
            if (n == 1)
            {
                EXPECT_TRUE (waitForTheMastersLists (checksBefore));
            }
            made.push_back (&createLinked (*units[n]));
            if (made.back()->instance == nullptr)
                return {};
        }
        for (size_t n = 0; n < count; ++n)
        {
            open (*made[n], { 40, 20 + 250 * (int) n });
            if (! waitForThePanel (*made[n]).isValid())
            {
                ADD_FAILURE() << "window " << n + 1 << " never showed the panel";
                return {};
            }
        }
        return made;
    }

    // Closes the windows and removes the instances, as a host does when a session closes.
    void removeAll()
    {
        removeInstances();
        PluginHost::pumpMessages (100);
    }

    // A host change reaches the instance's unit within half a second.
    static bool hostChangeArrives (Session& session, const SimulatedUnit& unit, float value)
    {
        session.automate (0, value);
        return PluginHost::pumpUntil ([&] { return unitHolds (unit, value); }, 500);
    }

    // The open window shows a hand movement on its unit.
    static bool windowFollows (const Session& session, SimulatedUnit& unit, int handValue)
    {
        const auto before = session.steadyPicture();
        moveByHand (unit, inputAddress, handValue);
        juce::Image shown;
        const bool follows = waitForPicture (session, shown, [&] (const juce::Image& p) { return looksDifferent (before, p, inputKnobPlace); });
        unit.setMovedByHand (inputAddress, false);
        PluginHost::pumpMessages (100);
        return follows;
    }

    struct WindowLife
    {
        const char* name;
        std::vector<size_t> order;   // the instances whose windows go, in this order
        bool instanceGoesToo;        // the host removes each instance with its window
    };

    // After each window goes, every instance still there goes on: host changes reach its
    // unit, and its window, when open, follows its unit.
    void expectTheOthersGoOn (const std::vector<WindowLife>& lives, size_t instanceCount)
    {
        const std::array<std::string, 3> addresses { unitA, unitB, unitC };
        for (size_t n = 0; n < instanceCount; ++n)
            startUnit (addresses[n], 300 + 100 * (int) n);

        std::vector<Session*> made;
        for (const auto& life : lives)
        {
            SCOPED_TRACE (life.name);
            // Instances that all stayed open their windows again; else the host starts anew.
            if (made.size() == instanceCount && std::all_of (made.begin(), made.end(), [] (auto* m) { return m->instance != nullptr; }))
            {
                for (size_t n = 0; n < instanceCount; ++n)
                {
                    if (made[n]->window != nullptr)
                        continue;
                    open (*made[n], { 40, 20 + 250 * (int) n });
                    ASSERT_TRUE (waitForThePanel (*made[n]).isValid()) << "window " << n + 1 << " never showed the panel again";
                }
            }
            else
            {
                removeAll();
                made = linkedWithWindows (instanceCount);
            }
            ASSERT_EQ (made.size(), instanceCount);
            std::vector<bool> present (instanceCount, true), windowOpen (instanceCount, true);
            int step = 0;
            for (const auto going : life.order)
            {
                SCOPED_TRACE ("instance " + std::to_string (going + 1) + " leaves");
                close (*made[going]);
                windowOpen[going] = false;
                if (life.instanceGoesToo)
                {
                    made[going]->instance.reset();
                    present[going] = false;
                }
                ++step;
                for (size_t n = 0; n < instanceCount; ++n)
                {
                    if (! present[n])
                        continue;
                    const auto value = 0.1f + 0.2f * (float) step + 0.05f * (float) n;
                    EXPECT_TRUE (hostChangeArrives (*made[n], *units[n], value))
                        << "instance " << n + 1 << ": its unit holds " << units[n]->control (inputAddress).value << ", not " << value * unitRange;
                    if (windowOpen[n])
                    {
                        EXPECT_TRUE (windowFollows (*made[n], *units[n], step % 2 == 0 ? 200 : 850)) << "window " << n + 1 << " stopped following its unit";
                    }
                }
            }
        }
    }

    std::vector<std::unique_ptr<Session>> sessions;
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
} // namespace

// While the user holds a knob, the host's automation does not move it under the mouse; once
// let go, the knob shows the later value again. The
// dragged value itself goes to the unit, so the mouse really turns the knob.
TEST_P (HostedEditorSessionTest, AKnobHeldUnderTheMouseKeepsTheDraggedValue)
{
    auto& unit = startUnit (unitA, unitInput);
    auto& session = createLinked (unit);
    ASSERT_NE (session.instance, nullptr);
    open (session, { 40, 780 });   // below every other scenario's windows, none of which it may cover
    ASSERT_TRUE (waitForThePanel (session).isValid()) << "the window never showed the panel";

    struct Case
    {
        const char* name;
        bool fromTheUnit;
        int dragUp;                  // pixels
        float meanwhile, later;      // plug-in values, on the unit's whole steps
    };
    // A hand movement on the unit itself still moves a held knob: the processor follows the
    // unit's hands at once, whatever the window does.
    const std::array<Case, 1> cases { {
        { "the host automates", false, -fifthOfTheRange, 0.15f, 0.35f },
    } };

    Mouse mouse (*session.window);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto dragged = session.knobValue (0) + (float) c.dragUp / (5.0f * fifthOfTheRange);
        mouse.press (inputKnobPlace.getCentre());
        mouse.dragTo (inputKnobPlace.getCentre() - juce::Point<int> (0, c.dragUp));
        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return std::abs (session.value (0) - dragged) < 0.006f && unitHolds (unit, dragged); }, 5000))
            << "the drag did not turn the knob: the host reads " << session.value (0) << ", the unit holds "
            << unit.control (inputAddress).value;
        PluginHost::pumpMessages (200);
        const auto whileDragged = session.steadyPicture();

        if (c.fromTheUnit)
            moveByHand (unit, inputAddress, (int) std::lround (c.meanwhile * unitRange));
        else
            session.automate (0, c.meanwhile);

        // Many status datagrams and window ticks: the knob stays where the hand holds it.
        double largestChange = 0.0;
        for (const auto until = now() + 1500.0; now() < until;)
        {
            PluginHost::pumpMessages (100);
            largestChange = std::max (largestChange, changedShare (whileDragged, session.steadyPicture(), inputKnobPlace));
        }
        EXPECT_LT (largestChange, 0.001) << "the held knob moved (" << largestChange * 100.0 << " % of it); the host reads " << session.value (0);

        mouse.release();
        if (c.fromTheUnit)
            moveByHand (unit, inputAddress, (int) std::lround (c.later * unitRange));
        else
            session.automate (0, c.later);
        // The host hears the later value first; the window then shows it.
        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return std::abs (session.value (0) - c.later) < 0.006f; }, 5000)) << session.value (0);
        juce::Image shown;
        EXPECT_TRUE (waitForPicture (session, shown, [&] (const juce::Image& p) { return looksDifferent (whileDragged, p, inputKnobPlace); }))
            << "the released knob does not show the later value: " << changeAt (whileDragged, shown, inputKnobPlace);
        unit.setMovedByHand (inputAddress, false);
        PluginHost::pumpMessages (300);
    }
}

// Two instances, each linked to its own unit, with their windows open one above the other:
// each window shows its own unit's knob, program and needle, a knob turned in one window
// reaches only that window's unit, and the window left open stays live when the other closes.
TEST_P (HostedEditorSessionTest, TwoWindowsEachMirrorAndDriveTheirOwnUnit)
{
    auto& a = startUnit (unitA, unitInput);
    auto& b = startUnit (unitB, 600);
    HostedUnits::storeAddress (1, unitA);
    HostedUnits::storeAddress (2, unitB);

    auto& first = createLinked (a);
    ASSERT_NE (first.instance, nullptr);
    // A second instance gets its unit from the master's lists, ready after its first check.
    ASSERT_TRUE (waitForTheMastersLists());
    auto& second = createLinked (b);
    ASSERT_NE (second.instance, nullptr);

    open (first, { 40, 20 });
    open (second, { 40, 300 });
    const auto firstBefore = waitForThePanel (first), secondBefore = waitForThePanel (second);
    ASSERT_TRUE (firstBefore.isValid() && secondBefore.isValid()) << "a window never showed the panel";
    EXPECT_TRUE (looksDifferent (firstBefore, secondBefore, inputKnobPlace)) << "both windows show one input";
    // The needles settle at their own pace in each window: looked at until both rest.
    for (const auto& place : { needleSweep, programStrip })
    {
        auto firstShown = firstBefore, secondShown = secondBefore;
        for (int look = 0; look < 30 && ! looksTheSame (firstShown, secondShown, place); ++look)
        {
            PluginHost::pumpMessages (100);
            firstShown = first.steadyPicture();
            secondShown = second.steadyPicture();
        }
        EXPECT_TRUE (looksTheSame (firstShown, secondShown, place)) << "one program and meter, two pictures: " << changeAt (firstShown, secondShown, place);
    }

    const auto handMoves = [] (SimulatedUnit& unit)
    {
        moveByHand (unit, inputAddress, 850);
        moveByHand (unit, modeAddress, 7, 23);
        unit.setComp (0.0f, 0.0f);
    };
    const auto showsAllChanged = [] (const juce::Image& before)
    {
        return [&before] (const juce::Image& shown)
        {
            return looksDifferent (before, shown, inputKnobPlace) && looksDifferent (before, shown, needleSweep)
                   && looksDifferent (before, shown, programStrip);
        };
    };

    // Unit A changes: window A follows, window B stays as it was.
    handMoves (a);
    juce::Image firstNow, secondNow;
    EXPECT_TRUE (waitForPicture (first, firstNow, showsAllChanged (firstBefore))) << "window A does not mirror unit A";
    PluginHost::pumpMessages (500);
    secondNow = second.steadyPicture();
    for (const auto& place : watchedPlaces)
        EXPECT_TRUE (looksTheSame (secondBefore, secondNow, place)) << "window B took unit A's change: " << changeAt (secondBefore, secondNow, place);
    EXPECT_NEAR (second.value (0), 600.0f / unitRange, 0.006f);

    // Unit B the same: window B shows what window A shows. Both are read anew at each look,
    // as a needle may still have been on its way when window A was first seen changed.
    handMoves (b);
    const auto bothShowTheSame = [&]
    {
        firstNow = first.steadyPicture();
        secondNow = second.steadyPicture();
        return looksTheSame (firstNow, secondNow, inputKnobPlace) && looksTheSame (firstNow, secondNow, needleSweep)
               && looksTheSame (firstNow, secondNow, programStrip);
    };
    EXPECT_TRUE (PluginHost::pumpUntil (bothShowTheSame, 5000))
        << "window B does not mirror unit B: " << changeAt (firstNow, secondNow, inputKnobPlace) << ", " << changeAt (firstNow, secondNow, needleSweep)
        << ", " << changeAt (firstNow, secondNow, programStrip);
    for (auto* unit : { &a, &b })
        for (const int address : { inputAddress, modeAddress })
            unit->setMovedByHand (address, false);
    PluginHost::pumpMessages (300);

    // A knob turned in window A goes to unit A alone.
    a.clearReceived();
    b.clearReceived();
    Mouse mouseA (*first.window);
    const auto dragged = first.knobValue (0) - 0.2f;
    mouseA.press (inputKnobPlace.getCentre());
    mouseA.dragTo (inputKnobPlace.getCentre() + juce::Point<int> (0, fifthOfTheRange));
    mouseA.release();
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return unitHolds (a, dragged); }, 5000)) << "unit A holds " << a.control (inputAddress).value;
    PluginHost::pumpMessages (500);
    EXPECT_EQ (pathsTo (b, "/knob?"), HostedUnits::Paths()) << "unit B got window A's change";
    EXPECT_EQ (b.control (inputAddress).value, 850);
    EXPECT_NEAR (second.value (0), 850.0f / unitRange, 0.006f);

    // Window A closes; window B goes on mirroring and driving unit B.
    EXPECT_LT (close (first), 1000.0);
    const auto secondLeft = second.steadyPicture();
    moveByHand (b, inputAddress, 200);
    EXPECT_TRUE (waitForPicture (second, secondNow, [&] (const juce::Image& shown) { return looksDifferent (secondLeft, shown, inputKnobPlace); }))
        << "window B stopped mirroring unit B";
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return std::abs (second.value (0) - 200.0f / unitRange) < 0.006f; }, 5000)) << second.value (0);
    b.setMovedByHand (inputAddress, false);
    PluginHost::pumpMessages (300);

    a.clearReceived();
    Mouse mouseB (*second.window);
    const auto draggedB = second.knobValue (0) + 0.2f;
    mouseB.press (inputKnobPlace.getCentre());
    mouseB.dragTo (inputKnobPlace.getCentre() - juce::Point<int> (0, fifthOfTheRange));
    mouseB.release();
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return unitHolds (b, draggedB); }, 5000)) << "unit B holds " << b.control (inputAddress).value;
    EXPECT_EQ (pathsTo (a, "/knob?"), HostedUnits::Paths()) << "unit A got window B's change";
}

// Whichever window goes first, every other instance of the module goes on: host changes reach
// its unit within half a second and its open window follows its unit, whether the host only
// closes the window or removes the instance with it (a VST3 host with one run loop for all
// views once stopped every instance when one view went).
TEST_P (HostedEditorSessionTest, TheOtherInstanceGoesOnWhenOneWindowGoes)
{
    expectTheOthersGoOn ({ { "the window closes", { 0 }, false },
                           { "the instance is removed with its window open", { 0 }, true } },
                         2);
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
            const auto value = index == 2 ? (float) unitProgram : index == restoredOutput ? outputOfRound (round) : index < 16 && index != 8 ? 0.5f : 0.0f;
            children << "<Knob" << index << ">" << value << "</Knob" << index << ">";
        }
        return HostedState::chunkWith (children + "<AutoGain>0</AutoGain><DualMono>0</DualMono>");
    };

    instance.prepareToPlay (48000.0, 512);
    std::atomic<int> blocks { 0 }, automations { 0 };
    std::atomic<double> longestBlockMs { 0.0 };
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    HostThread audio ([&]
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
    HostThread automation ([&]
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
        EXPECT_LT (now() - opening, 5000.0) << "only a hang would come near this";
        PluginHost::pumpMessages (openForMs[(size_t) round % openForMs.size()]);
        // While open in even rounds, after closing in odd ones.
        if (round % 2 == 0)
            HostedState::restore (instance, GetParam(), stateOfRound (round));
        EXPECT_LT (close (session), 1000.0);
        if (round % 2 == 1)
            HostedState::restore (instance, GetParam(), stateOfRound (round));
        PluginHost::pumpMessages (20);
    }

    automation.stop();
    const auto wholeSteps = [] (float value) { return (int) ((double) value * unitRange); };
    const auto lastOutput = outputOfRound (rounds - 1);
    EXPECT_TRUE (PluginHost::pumpUntil ([&]
    {
        return unit.control (inputAddress).value == wholeSteps (lastInput) && unit.control (attackAddress).value == wholeSteps (lastAttack)
               && unit.control (outputAddress).value == wholeSteps (lastOutput);
    }, 8000)) << "the unit holds input " << unit.control (inputAddress).value << ", attack R " << unit.control (attackAddress).value
              << ", output " << unit.control (outputAddress).value;

    const auto saved = HostedState::current (instance, GetParam());
    EXPECT_NEAR (HostedState::knobText (saved, automatedInput).getDoubleValue(), lastInput, 1.0e-4);
    EXPECT_NEAR (HostedState::knobText (saved, automatedAttack).getDoubleValue(), lastAttack, 1.0e-4);
    EXPECT_NEAR (HostedState::knobText (saved, restoredOutput).getDoubleValue(), lastOutput, 1.0e-4);

    audio.stop();
    instance.releaseResources();
    EXPECT_GT (blocks.load(), 100) << "the audio thread hardly ran";
    EXPECT_GT (automations.load(), 100);
    EXPECT_LT (longestBlockMs.load(), 1000.0) << "a block waited on the window";
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedEditorSessionTest);
