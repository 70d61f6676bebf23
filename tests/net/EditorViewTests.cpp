// The plug-in window in this process, on the virtual display: the views it goes through with
// and without a unit, what each view shows, the layout at two GUI sizes, the buttons that
// switch views, the live display of the unit, and closing at any moment. Snapshots of each
// view are written next to the test log (VELLMORIN_SNAPSHOTS names another folder).
#include "NetTestSupport.h"
#include "TestWaits.h"
#include "WindowSnapshots.h"
#include "WindowTestSupport.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "editor/VellmorinEditor.h"
#include "editor/WindowPictureCache.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/PresetMain.h"
#include "ui/GuiScale.h"
#include "ui/Knob.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace
{
using WindowTestSupport::linkTimeoutMs;

class EditorViewTest : public ::testing::Test
{
protected:
    void TearDown() override { close(); }

    void close()
    {
        editor.reset();
        processor.reset();
        PluginHost::pumpMessages (20);
    }

    void startUnit()
    {
        unit.setStatusInterval (30);
        ASSERT_TRUE (unit.start()) << unit.lastError();
    }

    // A fresh install: the instance searches, and its window opens.
    void open (float guiSize = 0.1f)
    {
        TestEnvironment::clearProductFolder();
        processor = std::make_unique<VellmorinProcessor>();
        processor->GetGlobalData()->SetSize (guiSize);
        editor.reset (dynamic_cast<VellmorinEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
    }

    // Painting applies what a view shows: off the desktop nothing paints by itself, so the
    // test paints as the screen would.
    bool waitForView (int view, int milliseconds = linkTimeoutMs)
    {
        const bool reached =
            paintUntil ([&] { return editor->GetViewMode() == view && ! editor->ImagesLoading(); }, milliseconds);
        settle (100);
        return reached;
    }

    // Paints every 50 ms, as a screen would, until the condition holds.
    bool paintUntil (const std::function<bool()>& condition, int milliseconds)
    {
        return TestWaits::waitUntil (condition, milliseconds,
                                     [this]
                                     {
                                         PluginHost::pumpMessages (50);
                                         render();
                                     });
    }

    void render() { editor->createComponentSnapshot (editor->getLocalBounds()); }

    void settle (int milliseconds)
    {
        PluginHost::pumpMessages (milliseconds);
        render();
    }

    GlobalData& data() { return *processor->GetGlobalData(); }
    Knob& knob (int index) { return *processor->GetKnob (index); }

    SimulatedUnit unit { SimulatedUnit::Identity::at (unitAddress) };
    std::unique_ptr<VellmorinProcessor> processor;
    std::unique_ptr<VellmorinEditor> editor;
};
}   // namespace

// With no unit on the network the window moves from the start view through loading to the
// no-device view, which shows the address entry and nothing of the panel.
TEST_F (EditorViewTest, WithoutAUnitTheWindowAsksForTheAddress)
{
    open();
    EXPECT_EQ (editor->GetViewMode(), ViewStart);
    ASSERT_TRUE (waitForView (ViewNoDevice));

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (editor->GetIpEditor (i).isVisible()) << "address field " << i;
    EXPECT_TRUE (editor->GetOkButton (0).isVisible());
    EXPECT_FALSE (editor->GetOkButton (1).isVisible());
    EXPECT_FALSE (editor->GetPresetsButton().isVisible());
    EXPECT_FALSE (knob (KnobInputL).isVisible());
    EXPECT_FALSE (editor->GetLoadingSpinner().isVisible());
    EXPECT_EQ (editor->getWidth(), 880);
    EXPECT_EQ (editor->getHeight(), 240);
    WindowSnapshots::save (*editor, "no-device");
}

// A linked unit: the panel with the knobs, the meter face and the view buttons, laid out at
// the GUI size; the dual-mono layout doubles the height, "Presets" and "Home" switch pages.
TEST_F (EditorViewTest, ALinkedUnitShowsThePanelAndTheButtonsSwitchViews)
{
    unit.setControl (6, { 5, 23, 0, 0, 0 });   // the unit shows meter face 5
    startUnit();
    open();
    ASSERT_TRUE (waitForView (ViewStereo));
    settle (300);

    EXPECT_EQ (editor->getWidth(), 880);
    EXPECT_EQ (editor->getHeight(), 240);
    EXPECT_EQ (knob (KnobInputL).getBounds(), juce::Rectangle<int> (106, 44, 66, 66));
    for (int i = 0; i <= KnobMixL; ++i)
        EXPECT_TRUE (knob (i).isVisible()) << "knob " << i;
    EXPECT_TRUE (editor->GetPresetsButton().isVisible());
    EXPECT_TRUE (editor->GetDualMonoButton().isVisible());
    EXPECT_FALSE (editor->GetIpEditor (0).isVisible());
    ASSERT_EQ (data().GetDBackId(), 5);
    EXPECT_TRUE (editor->GetMeterFace (true, 5).isVisible());
    EXPECT_FALSE (editor->GetMeterFace (true, 4).isVisible());
    WindowSnapshots::save (*editor, "stereo-0.1");

    editor->GetDualMonoButton().triggerClick();
    settle (200);
    EXPECT_EQ (editor->GetViewMode(), ViewDualMono);
    EXPECT_EQ (editor->getHeight(), 481);
    EXPECT_TRUE (knob (KnobInputR).isVisible());
    EXPECT_TRUE (editor->GetStereoButton().isVisible());
    WindowSnapshots::save (*editor, "dual-mono-0.1");

    editor->GetStereoButton().triggerClick();
    settle (200);
    EXPECT_EQ (editor->GetViewMode(), ViewStereo);
    EXPECT_EQ (editor->getHeight(), 240);

    editor->GetPresetsButton().triggerClick();
    settle (200);
    EXPECT_EQ (editor->GetViewMode(), ViewPresets);
    EXPECT_TRUE (editor->GetHomeButton().isVisible());
    EXPECT_FALSE (knob (KnobInputL).isVisible());
    WindowSnapshots::save (*editor, "presets-0.1");

    editor->GetHomeButton().triggerClick();
    settle (200);
    EXPECT_EQ (editor->GetViewMode(), ViewStereo);
    EXPECT_TRUE (knob (KnobInputL).isVisible());
}

TEST_F (EditorViewTest, TheLayoutFollowsTheGuiSizeWithinItsRange)
{
    unit.setControl (6, { 10, 23, 0, 0, 0 });
    startUnit();
    open (1.0f);
    ASSERT_TRUE (waitForView (ViewStereo));
    settle (300);
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (editor->getHeight(), 438);
    EXPECT_EQ (editor->GetMeterFace (true, 1).getX(), 645);
    EXPECT_EQ (editor->GetProgramStrip (true, 1).getX(), 646);
    WindowSnapshots::save (*editor, "stereo-1.0");

    editor->GetPresetsButton().triggerClick();
    settle (200);
    EXPECT_EQ (editor->GetPresetPage().getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->GetHomeButton().getBounds(), juce::Rectangle<int> (1486, 14, 100, 30));
    WindowSnapshots::save (*editor, "presets-1.0");
    editor->GetHomeButton().triggerClick();
    settle (100);

    // A settings file may hold anything: the window keeps within the settings' range.
    data().SetSize (1000.0f);
    data().SetResizeRequest (true);
    settle (100);
    EXPECT_EQ (editor->getWidth(), 4800);
    data().SetSize (-3.0f);
    data().SetResizeRequest (true);
    settle (100);
    EXPECT_EQ (editor->getWidth(), 800);
}

// The unit's live state: the program strip of its program only (none for a Mode value the
// unit does not have), the clip LEDs from their bits, the moved-by-hand LED of a knob.
TEST_F (EditorViewTest, TheWindowMirrorsTheUnitLive)
{
    unit.setControl (10, { 3, 23, 0, 0, 0 });   // program 3
    unit.setControl (6, { 7, 23, 0, 0, 0 });    // meter face 7
    unit.setClipBits (2 << 2);                  // input clip, upper row
    startUnit();
    open();
    ASSERT_TRUE (waitForView (ViewStereo));
    ASSERT_TRUE (paintUntil ([&] { return editor->GetClipLed (0, true).isVisible(); }, 10000));
    EXPECT_FALSE (editor->GetClipLed (0, false).isVisible());
    EXPECT_TRUE (paintUntil ([&] { return editor->GetProgramStrip (true, 4).isVisible(); }, 10000));
    for (int k = 1; k <= VellmorinEditor::stripCount; ++k)
    {
        if (k != 4)
        {
            EXPECT_FALSE (editor->GetProgramStrip (true, k).isVisible()) << "strip " << k;
        }
    }

    unit.setMovedByHand (2, true);   // the input control
    EXPECT_TRUE (paintUntil ([&] { return editor->GetOverwriteLed (KnobInputL).isVisible(); }, 10000));
    WindowSnapshots::save (*editor, "stereo-live");

    data().SetProgram (14);   // no such program
    settle (100);
    for (int k = 1; k <= VellmorinEditor::stripCount; ++k)
        EXPECT_FALSE (editor->GetProgramStrip (true, k).isVisible()) << "strip " << k;
}

// Closing never waits for the pictures or the unit: at once, while loading, and while a
// search runs.
TEST_F (EditorViewTest, ClosingAtAnyMomentReturnsAtOnce)
{
    for (const int openForMs : { 0, 5, 60, 400 })
    {
        SCOPED_TRACE (openForMs);
        open();
        PluginHost::pumpMessages (openForMs);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 200.0);
        EXPECT_FALSE (processor->IsEditorOpen());
        close();
    }
}

// Mode position 11 is the unit's network page: the status face with the unit's address in
// place of the meter, no needles; another position brings the meter face back.
TEST_F (EditorViewTest, ModeElevenShowsTheUnitsAddressOnTheStatusFace)
{
    unit.setControl (6, { 3, 23, 0, 0, 0 });
    unit.setControl (10, { 11, 23, 0, 0, 0 });
    startUnit();
    open();
    ASSERT_TRUE (waitForView (ViewStereo));
    ASSERT_TRUE (
        paintUntil ([&] { return editor->GetMeterFace (true, VellmorinEditor::statusFaceNumber).isVisible(); }, 10000));

    EXPECT_EQ (data().GetDBackId(), VellmorinEditor::statusFaceNumber);
    EXPECT_FALSE (editor->GetNeedle (true).isVisible());
    // The digits stand apart, one per window of the face.
    const char* octets[] = { "1 9 2 ", "0 ", "2 ", "1 0 " };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (editor->GetIpDigitLabel (i).isVisible());
        EXPECT_EQ (editor->GetIpDigitLabel (i).getText(), octets[i]);
    }
    WindowSnapshots::save (*editor, "status-face");

    // The hardware address from the unit's "/dinfo" page, two digits to a window of the face.
    const char* macGroups[] = { "0 2", "0 0", "5 E", "0 0", "0 2", "0 A" };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (editor->GetMacDigitLabel (k).getText(), macGroups[k]) << "group " << k;
    // The face the unit reported goes back to it once the window has it.
    ASSERT_TRUE (paintUntil (
        [&]
        {
            for (const auto& request : unit.receivedRequests())
                if (request.path == "/knob?6/3")
                    return true;
            return false;
        },
        5000));

    knob (KnobMode).setValue (4.0, juce::sendNotificationSync);
    settle (200);
    EXPECT_EQ (data().GetDBackId(), 3) << "the meter face comes back";
    EXPECT_TRUE (editor->GetNeedle (true).isVisible());
    EXPECT_FALSE (editor->GetIpDigitLabel (0).isVisible());
}

// The needle turns about its pivot: 0 on the VU scale stands 27 degrees right of upright,
// anything from about -19.4 down rests at the left stop, 37 degrees left.
TEST_F (EditorViewTest, TheNeedleFollowsTheMeterValueBetweenItsStops)
{
    unit.setStatusInterval (0);   // the unit's own meter values would move the needle too
    ASSERT_TRUE (unit.start()) << unit.lastError();
    open();
    ASSERT_TRUE (waitForView (ViewStereo));

    const struct
    {
        float vu, degrees;
    } cases[] = { { 0.0f, 27.0f }, { -10.0f, -6.0f }, { -19.4f, -37.0f }, { -32.0f, -37.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.vu);
        data().SetKnobValue (KnobMeterL, c.vu);
        settle (60);
        const auto t = editor->GetNeedle (true).getTransform();
        EXPECT_NEAR (std::atan2 (t.mat10, t.mat00) * 180.0 / juce::MathConstants<double>::pi, c.degrees, 0.05);
    }
}

// Dual mono set on the unit's own panel switches the window to two rows, and back.
TEST_F (EditorViewTest, DualMonoOnTheUnitSwitchesTheLayout)
{
    unit.setControl (6, { 10, 23, 0, 0, 0 });
    startUnit();
    open();
    ASSERT_TRUE (waitForView (ViewStereo));
    PluginHost::pumpMessages (300);   // the recall is done

    unit.setControl (10, { 12 + 2, 23, 0, 0, 1 });
    ASSERT_TRUE (paintUntil ([&] { return editor->GetViewMode() == ViewDualMono; }, 10000));
    settle (100);
    EXPECT_EQ (editor->getHeight(), 481);
    EXPECT_TRUE (knob (KnobInputR).isVisible());

    unit.setControl (10, { 2, 23, 0, 0, 1 });
    ASSERT_TRUE (paintUntil ([&] { return editor->GetViewMode() == ViewStereo; }, 10000));
    settle (100);
    EXPECT_EQ (editor->getHeight(), 240);
}

// A value the host sends while the user holds a knob is not shown under the mouse; once the
// knob is let go it is, even when it came before the release (a busy host may deliver the
// release after its automation). In both layouts.
TEST_F (EditorViewTest, AValueThatCameWhileTheKnobWasHeldIsShownOnceItIsLetGo)
{
    unit.setControl (6, { 10, 23, 0, 0, 0 });
    startUnit();
    open();
    ASSERT_TRUE (waitForView (ViewStereo));
    PluginHost::pumpMessages (300);   // the recall is done

    struct Case
    {
        const char* name;
        int view;
        int knobIndex;
        float held, automated;
    };
    const std::array<Case, 2> cases { {
        { "stereo", ViewStereo, KnobInputL, 0.2f, 0.7f },
        { "dual mono", ViewDualMono, KnobInputR, 0.3f, 0.6f },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.view == ViewDualMono)
        {
            unit.setControl (10, { 12 + 2, 23, 0, 0, 1 });
            ASSERT_TRUE (paintUntil ([&] { return editor->GetViewMode() == ViewDualMono; }, 10000));
            settle (300);
        }

        auto& held = knob (c.knobIndex);
        held.startedDragging();
        held.setValue (c.held, juce::dontSendNotification);
        data().SetKnobValue (c.knobIndex, c.automated);   // as the host's automation writes it
        settle (300);
        EXPECT_FLOAT_EQ ((float) held.getValue(), c.held) << "the held knob moved";

        held.stoppedDragging();
        EXPECT_TRUE (paintUntil ([&] { return std::abs ((float) held.getValue() - c.automated) < 0.001f; }, 2000))
            << "the released knob shows " << held.getValue();
    }
}

// The address entry: a complete address is stored as it was typed and that unit is linked,
// one that answers no discovery included; three filled fields store nothing and search anew.
TEST_F (EditorViewTest, TheAddressEntryLinksTheUnitItNames)
{
    unit.setAnswersDiscovery (false);
    startUnit();
    open();
    ASSERT_TRUE (waitForView (ViewNoDevice));
    const auto ipFile = TestEnvironment::productFolder().getChildFile ("1").getChildFile ("IP.txt");
    const auto storedBefore = ipFile.loadFileAsString();

    const char* octets[] = { "192", "0", "2", "10" };
    for (int i = 0; i < 3; ++i)
        editor->GetIpEditor (i).setText (octets[i]);
    editor->GetOkButton (0).triggerClick();
    ASSERT_TRUE (paintUntil ([&] { return editor->GetViewMode() == ViewLoading; }, 2000));
    ASSERT_TRUE (waitForView (ViewNoDevice));
    EXPECT_EQ (ipFile.loadFileAsString(), storedBefore);
    EXPECT_FALSE (data().GetDeviceFound());

    editor->GetIpEditor (3).setText (octets[3]);
    editor->GetOkButton (0).triggerClick();
    ASSERT_TRUE (paintUntil ([&] { return editor->GetViewMode() != ViewNoDevice; }, 2000));
    EXPECT_EQ (ipFile.loadFileAsString(), "192.0.2.10");
    ASSERT_TRUE (waitForView (ViewStereo));
    EXPECT_EQ (data().GetDeviceIp(), unitAddress);
}

// The layout buttons switch the unit too: dual mono sends the Mode with 12 added, stereo
// without.
TEST_F (EditorViewTest, TheLayoutButtonsSwitchTheUnitsMode)
{
    unit.setControl (10, { 3, 23, 0, 0, 0 });
    startUnit();
    open();
    ASSERT_TRUE (waitForView (ViewStereo));
    settle (300);

    const auto modeSent = [&] (const std::string& pair)
    {
        return paintUntil (
            [&]
            {
                for (const auto& request : unit.receivedRequests())
                    if (request.path.rfind ("/knob?", 0) == 0
                        && ("/" + request.path.substr (6) + "/").find ("/" + pair + "/") != std::string::npos)
                        return true;
                return false;
            },
            5000);
    };

    editor->GetDualMonoButton().triggerClick();
    EXPECT_TRUE (modeSent ("10/15"));
    unit.clearReceived();
    editor->GetStereoButton().triggerClick();
    EXPECT_TRUE (modeSent ("10/3"));
}

// A search started from the address entry belongs to the instance: the window closes at once
// while it runs, and the instance still closes within its bound.
TEST_F (EditorViewTest, ClosingDuringASearchFromTheEntryReturnsAtOnce)
{
    open();
    ASSERT_TRUE (waitForView (ViewNoDevice));
    // The loading view the search opens finds its spinner decoded, so that the close below
    // waits for the search alone: a picture being decoded is finished before the instance
    // closes, and under the sanitizers that takes seconds.
    const auto spinner =
        WindowPictureCache::spinner (GuiScale::scaled (VellmorinEditor::spinnerSide, 0.1f), [] { return false; });
    ASSERT_NE (spinner, nullptr);

    const char* octets[] = { "192", "0", "2", "99" };   // on the network, never answering
    for (int i = 0; i < 4; ++i)
        editor->GetIpEditor (i).setText (octets[i]);
    editor->GetOkButton (0).triggerClick();
    ASSERT_TRUE (paintUntil ([&] { return data().GetDeviceFinderRunning(); }, 2000));
    PluginHost::pumpMessages (50);

    // The search would hold a close that waited for it for three connection probes of 5 s.
    auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, TestDeadlines::scaled (200));

    start = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, TestDeadlines::scaled (2000));
}
