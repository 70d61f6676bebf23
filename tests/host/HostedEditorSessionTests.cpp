// Sessions with the plug-in's window open through the built binaries, as a user and a host
// have them: a knob held under the mouse while the unit or the host reports other values,
// and two instances with their windows open at once, each mirroring and driving its own unit.

#include "HostedEditorSessionTest.h"
#include "HostedPlugins.h"
#include "HostedUnits.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

using namespace HostedDisplay;
using namespace HostedEditorSession;
using HostedUnits::inputAddress;
using HostedUnits::modeAddress;
using HostedUnits::pathsTo;
using HostedUnits::unitRange;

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
        int dragUp;               // pixels
        float meanwhile, later;   // plug-in values, on the unit's whole steps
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
        ASSERT_TRUE (PluginHost::pumpUntil (
            [&] { return std::abs (session.value (0) - dragged) < 0.006f && unitHolds (unit, dragged); }, 5000))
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
            largestChange =
                std::max (largestChange, changedShare (whileDragged, session.steadyPicture(), inputKnobPlace));
        }
        EXPECT_LT (largestChange, 0.001) << "the held knob moved (" << largestChange * 100.0
                                         << " % of it); the host reads " << session.value (0);

        mouse.release();
        if (c.fromTheUnit)
            moveByHand (unit, inputAddress, (int) std::lround (c.later * unitRange));
        else
            session.automate (0, c.later);
        // The host hears the later value first; the window then shows it.
        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return std::abs (session.value (0) - c.later) < 0.006f; }, 5000))
            << session.value (0);
        juce::Image shown;
        int looks = 0;
        // Had the release stayed in Xlib's queue, the window would still hold the knob.
        const auto showsTheLaterValue = [&] (const juce::Image& p)
        {
            if (++looks % 10 == 0)
                mouse.tremble();
            return looksDifferent (whileDragged, p, inputKnobPlace);
        };
        EXPECT_TRUE (waitForPicture (session, shown, showsTheLaterValue))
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
        EXPECT_TRUE (looksTheSame (firstShown, secondShown, place))
            << "one program and meter, two pictures: " << changeAt (firstShown, secondShown, place);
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
        EXPECT_TRUE (looksTheSame (secondBefore, secondNow, place))
            << "window B took unit A's change: " << changeAt (secondBefore, secondNow, place);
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
        << "window B does not mirror unit B: " << changeAt (firstNow, secondNow, inputKnobPlace) << ", "
        << changeAt (firstNow, secondNow, needleSweep) << ", " << changeAt (firstNow, secondNow, programStrip);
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
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return unitHolds (a, dragged); }, 5000))
        << "unit A holds " << a.control (inputAddress).value;
    PluginHost::pumpMessages (500);
    EXPECT_EQ (pathsTo (b, "/knob?"), HostedUnits::Paths()) << "unit B got window A's change";
    EXPECT_EQ (b.control (inputAddress).value, 850);
    EXPECT_NEAR (second.value (0), 850.0f / unitRange, 0.006f);

    // Window A closes; window B goes on mirroring and driving unit B.
    EXPECT_LT (close (first), HostedBounds::windowCloseMs());
    const auto secondLeft = second.steadyPicture();
    moveByHand (b, inputAddress, 200);
    EXPECT_TRUE (waitForPicture (second, secondNow,
                                 [&] (const juce::Image& shown)
                                 { return looksDifferent (secondLeft, shown, inputKnobPlace); }))
        << "window B stopped mirroring unit B";
    EXPECT_TRUE (
        PluginHost::pumpUntil ([&] { return std::abs (second.value (0) - 200.0f / unitRange) < 0.006f; }, 5000))
        << second.value (0);
    b.setMovedByHand (inputAddress, false);
    PluginHost::pumpMessages (300);

    a.clearReceived();
    Mouse mouseB (*second.window);
    const auto draggedB = second.knobValue (0) + 0.2f;
    mouseB.press (inputKnobPlace.getCentre());
    mouseB.dragTo (inputKnobPlace.getCentre() - juce::Point<int> (0, fifthOfTheRange));
    mouseB.release();
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return unitHolds (b, draggedB); }, 5000))
        << "unit B holds " << b.control (inputAddress).value;
    EXPECT_EQ (pathsTo (a, "/knob?"), HostedUnits::Paths()) << "unit A got window B's change";
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedEditorSessionTest);
