// The preset page through the real window, in this process, on the virtual display: clicking
// presets, saving, a linked unit following a preset, the menus, the row stack that the page
// does not use, and the page left alone in a window on the display. Snapshots of the page are
// written next to the test log (VELLMORIN_SNAPSHOTS names another folder).
#include "PresetNameLengths.h"
#include "PresetPageFixture.h"
#include "TestDeadlines.h"
#include "WindowSnapshots.h"
#include "host/HostedDisplay.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace PresetPageTesting;

//==============================================================================
// Loading and saving.

// A preset written by the page's own "Save" comes back on a click: the page hands the path to
// the instance, whose timer loads it into the knobs and the host's parameters.
TEST_F (PresetBrowserTest, ClickingAPresetSavedFromThePageLoadsItBack)
{
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            r.getChildFile ("Drums").createDirectory();
            r.getChildFile ("Vocals").createDirectory();
            writeFile (r.getChildFile ("Old.fxb"), "x");
        }));
    setKnobs (0.5, 0.75);
    ASSERT_NO_FATAL_FAILURE (save ("Warm"));
    ASSERT_TRUE (root.getChildFile ("Warm.fxb").existsAsFile());
    EXPECT_TRUE (lists (0, "Warm.fxb"));
    WindowSnapshots::save (page(), "presets-root");

    setKnobs (0.2, 0.1);
    ASSERT_TRUE (press (0, "Warm.fxb"));
    EXPECT_EQ (data().GetPresetToLoad(), root.getChildFile ("Warm.fxb").getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return knobsAre (0.5, 0.75); }, waitMs));
    EXPECT_FLOAT_EQ (processor->getParameter (KnobInputL), 0.5f);
    EXPECT_FLOAT_EQ (processor->getParameter (KnobThresholdL), 0.75f);
    EXPECT_EQ (page().GetNameEditor().getText(), "Warm.fxb") << "a second Save targets the same file";

    // The table's own selection counts as a click.
    setKnobs (0.2, 0.1);
    column (0)->GetTable().deselectAllRows();
    tick();
    column (0)->GetTable().selectRow (rowOf (*column (0), "Warm.fxb"));
    tick();
    EXPECT_TRUE (pumpUntil ([&] { return knobsAre (0.5, 0.75); }, waitMs));
}

// "Save" writes into the current folder, the one last clicked, with ".fxb" appended unless the
// name holds it (exact case), and the column of that folder lists the file at once.
TEST_F (PresetBrowserTest, SavingListsTheNewFileInTheCurrentFolder)
{
    ASSERT_NO_FATAL_FAILURE (open ([] (const juce::File& r) { r.getChildFile ("Live").createDirectory(); }));
    knob (KnobInputL).setValue (0.5, juce::sendNotificationSync);

    struct Case
    {
        const char* typed;
        const char* written;
    };
    const Case cases[] = { { "mine", "mine.fxb" }, { "a.fxb.bak", "a.fxb.bak" }, { "Up.FXB", "Up.FXB.fxb" } };
    for (const auto& c : cases)
    {
        ASSERT_NO_FATAL_FAILURE (save (c.typed));
        EXPECT_TRUE (root.getChildFile (c.written).existsAsFile()) << c.typed;
        EXPECT_TRUE (lists (0, c.written)) << c.typed;
    }

    ASSERT_TRUE (press (0, "Live"));
    ASSERT_NE (column (1), nullptr);
    ASSERT_NO_FATAL_FAILURE (save ("deep"));
    EXPECT_TRUE (root.getChildFile ("Live/deep.fxb").existsAsFile());
    EXPECT_TRUE (lists (1, "deep.fxb"));
    EXPECT_FALSE (lists (0, "deep.fxb"));
    WindowSnapshots::save (page(), "presets-two-columns");
}

// A name that would leave the folder writes nothing anywhere and says so.
TEST_F (PresetBrowserTest, AnInvalidNameWritesNothingAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE (open ([] (const juce::File& r) { r.getChildFile ("a").createDirectory(); }));
    knob (KnobInputL).setValue (0.5, juce::sendNotificationSync);
    const auto before = treeOf (root);

    page().GetNameEditor().setText ("a/b", juce::sendNotification);
    page().GetSaveButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return PresetQuestion::FindOpen ("Preset not saved") != nullptr; }, waitMs));
    PluginHost::pumpMessages (200);
    EXPECT_EQ (treeOf (root), before);
    EXPECT_FALSE (root.getChildFile ("a/b").exists());
    EXPECT_FALSE (root.getChildFile ("a/b.fxb").exists());

    auto* box = PresetQuestion::FindOpen ("Preset not saved");
    ASSERT_NE (box, nullptr);
    const auto buttons = buttonTextsOf (*box);
    ASSERT_FALSE (buttons.empty());
    pressButton (*box, buttons.front());
    EXPECT_TRUE (pumpUntil ([] { return PresetQuestion::FindOpen ("Preset not saved") == nullptr; }, waitMs));
}

// "Save" takes every name the file system takes, 255 bytes at most, counted in bytes: a name of
// more than about 240 bytes used to give no file and no message (the temporary file named
// after it was too long). A longer name gets the box of the other invalid names and writes
// nothing; no temporary file is left behind.
TEST_F (PresetBrowserTest, ALongNameIsSavedOrRefusedWithTheInvalidNameBox)
{
    ASSERT_NO_FATAL_FAILURE (open());
    if (! PresetNameLengths::holdTrueIn (root))
        GTEST_SKIP() << "the preset root's file system does not take names of 255 bytes at most";
    knob (KnobInputL).setValue (0.5, juce::sendNotificationSync);

    juce::StringArray written;
    for (const auto& c : PresetNameLengths::cases())
    {
        SCOPED_TRACE (c.what);
        const auto name = c.stem + ".fxb";
        if (c.taken)
        {
            ASSERT_NO_FATAL_FAILURE (save (c.stem));
            EXPECT_TRUE (root.getChildFile (name).loadFileAsString().contains ("<Knob0>0.5</Knob0>"));
            EXPECT_TRUE (lists (0, name));
            EXPECT_EQ (PresetQuestion::FindOpen ("Preset not saved"), nullptr);
            written.add (name);
            continue;
        }

        const auto before = treeOf (root);
        page().GetNameEditor().setText (c.stem, juce::sendNotification);
        page().GetSaveButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return PresetQuestion::FindOpen ("Preset not saved") != nullptr; }, waitMs));
        PluginHost::pumpMessages (200);
        EXPECT_EQ (treeOf (root), before);
        auto* box = PresetQuestion::FindOpen ("Preset not saved");
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (pressButton (*box, "OK"));
        ASSERT_TRUE (pumpUntil ([] { return PresetQuestion::FindOpen ("Preset not saved") == nullptr; }, waitMs));
    }

    written.sort (true);
    EXPECT_EQ (PresetFiles::ListFolder (root).names, written);
}

// A preset loaded from the page goes out to the linked unit like any change; the page is
// reached through the window's own "Presets" button.
TEST_F (PresetBrowserTest, APresetLoadedFromThePageReachesTheLinkedUnit)
{
    SimulatedUnit unit { SimulatedUnit::Identity::at (unitAddress) };
    unit.setStatusInterval (30);
    ASSERT_TRUE (unit.start()) << unit.lastError();
    ASSERT_NO_FATAL_FAILURE (open());
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            editor->createComponentSnapshot (editor->getLocalBounds());   // painting applies the views
            return editor->GetViewMode() == ViewStereo && ! editor->ImagesLoading();
        },
        linkTimeoutMs));
    PluginHost::pumpMessages (500);   // the recall is done

    editor->GetPresetsButton().triggerClick();
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            editor->createComponentSnapshot (editor->getLocalBounds());
            return editor->GetViewMode() == ViewPresets;
        },
        waitMs));
    PluginHost::pumpMessages (100);
    EXPECT_TRUE (page().isVisible());

    const auto unitInput = [&] { return unit.control (UnitProtocol::KNOB_ADDR_INPUT).value; };
    setKnobs (0.5, 0.75);
    ASSERT_TRUE (pumpUntil ([&] { return unitInput() >= 511 && unitInput() <= 512; }, waitMs));
    ASSERT_NO_FATAL_FAILURE (save ("Linked"));
    setKnobs (0.2, 0.1);
    ASSERT_TRUE (pumpUntil ([&] { return unitInput() < 300; }, waitMs));
    unit.clearReceived();

    ASSERT_TRUE (press (0, "Linked.fxb"));
    EXPECT_TRUE (pumpUntil ([&] { return unitInput() >= 511 && unitInput() <= 512; }, waitMs));
    EXPECT_TRUE (knobsAre (0.5, 0.75));
    EXPECT_FALSE (unit.receivedRequests().empty());
    WindowSnapshots::save (*editor, "presets-window-linked");
}

// A cleared selection is no click: nothing is loaded.
TEST_F (PresetBrowserTest, AClearedSelectionRequestsNoLoad)
{
    ASSERT_NO_FATAL_FAILURE (open ([] (const juce::File& r) { writeFile (r.getChildFile ("One.fxb"), "x"); }));
    ASSERT_TRUE (press (0, "One.fxb"));
    const auto requested = data().GetPresetToLoad();
    EXPECT_EQ (requested, root.getChildFile ("One.fxb").getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return ! data().GetLoadPresetRequest(); }, waitMs));

    column (0)->GetTable().deselectAllRows();
    tick();
    EXPECT_FALSE (data().GetLoadPresetRequest());
    EXPECT_EQ (data().GetPresetToLoad(), requested);
}

//==============================================================================
// Menus and their questions.

TEST_F (PresetBrowserTest, TheMenusOfferTheirItemsAndPasteFollowsTheClipboard)
{
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            r.getChildFile ("Folder").createDirectory();
            writeFile (r.getChildFile ("File.fxb"), "x");
        }));
    auto* folderCell = cellOf (0, "Folder");
    auto* fileCell = cellOf (0, "File.fxb");
    ASSERT_NE (folderCell, nullptr);
    ASSERT_NE (fileCell, nullptr);
    EXPECT_TRUE (folderCell->IsFolder());
    EXPECT_FALSE (fileCell->IsFolder());

    const auto backgroundMenu = [] (bool pasteEnabled)
    {
        return std::vector<MenuItem> { { 1, "Rename", false },
                                       { 2, "Open in file system", true },
                                       { 4, "Paste", pasteEnabled },
                                       { 5, "New folder", true } };
    };
    const auto folderMenu = [] (bool pasteEnabled)
    {
        return std::vector<MenuItem> { { 1, "Rename", true },
                                       { 2, "Open in file system", true },
                                       { 4, "Paste", pasteEnabled } };
    };
    const std::vector<MenuItem> fileMenu {
        { 1, "Rename", true }, { 2, "Open in file system", true }, { 3, "Copy", true }, { 4, "Delete", true }
    };

    EXPECT_EQ (itemsOf (column (0)->CreateBackgroundMenu()), backgroundMenu (false));
    EXPECT_EQ (itemsOf (folderCell->CreateMenu()), folderMenu (false));
    EXPECT_EQ (itemsOf (fileCell->CreateMenu()), fileMenu);

    fileCell->HandleFileMenuResult (Cell::copyItem, fileCell->GetPath());
    EXPECT_EQ (itemsOf (column (0)->CreateBackgroundMenu()), backgroundMenu (true));
    EXPECT_EQ (itemsOf (folderCell->CreateMenu()), folderMenu (true));
    EXPECT_EQ (itemsOf (fileCell->CreateMenu()), fileMenu);
    EXPECT_EQ (treeOf (root).size(), 2u) << "Copy writes nothing yet";
}

// A right press on a file that was not selected selects it, and so loads it, before its menu.
TEST_F (PresetBrowserTest, ARightPressSelectsTheRowBeforeItsMenuOpens)
{
    ASSERT_NO_FATAL_FAILURE (open ([] (const juce::File& r) { writeFile (r.getChildFile ("Right.fxb"), "x"); }));
    const auto previous = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::rightButtonModifier;
    const bool pressed = press (0, "Right.fxb", juce::ModifierKeys::rightButtonModifier);
    juce::ModifierKeys::currentModifiers = previous;
    juce::PopupMenu::dismissAllActiveMenus();
    PluginHost::pumpMessages (100);

    ASSERT_TRUE (pressed);
    EXPECT_TRUE (column (0)->GetTable().isRowSelected (rowOf (*column (0), "Right.fxb")));
    EXPECT_EQ (data().GetPresetToLoad(), root.getChildFile ("Right.fxb").getFullPathName());
    EXPECT_TRUE (root.getChildFile ("Right.fxb").existsAsFile()) << "a dismissed menu does nothing";
}

TEST (PresetHostRows, RowsStackAndASecondPressAsksNothing)
{
    PresetBrowserState state;
    PresetHost host;
    for (int i = 0; i < 3; ++i)
        host.AddItem (std::make_unique<PresetItem> (state, "p" + juce::String (i),
                                                    "/presets/p" + juce::String (i) + ".fxb", i == 0, 1, i));
    host.setScale (1.0f);
    EXPECT_EQ (host.getWidth(), 260);
    EXPECT_EQ (host.getHeight(), 102);
    EXPECT_EQ (host.GetItem (1)->getBounds(), juce::Rectangle<int> (10, 34, 244, 34));
    EXPECT_EQ (host.GetItem (3), nullptr);

    auto& file = *host.GetItem (2);
    file.mouseDown (pressOn (file, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (state.TestSelectionChanged());
    EXPECT_FALSE (state.TestOpenFolder());
    EXPECT_EQ (state.GetSelectedPath(), "/presets/p2.fxb");
    EXPECT_EQ (state.GetSelectedRow (1), 2);
    file.mouseDown (pressOn (file, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (state.TestSelectionChanged());
    EXPECT_TRUE (file.isSelected());

    auto& folder = *host.GetItem (0);
    folder.mouseDown (pressOn (folder, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (state.TestSelectionChanged());
    EXPECT_TRUE (state.TestOpenFolder());
    EXPECT_EQ (state.GetSelectedColumn(), 1);
    folder.timerCallback();
    file.timerCallback();
    EXPECT_TRUE (folder.isSelected());
    EXPECT_FALSE (file.isSelected());
}

// The page follows the window's GUI size: columns, name field and button land on their base
// places scaled as v * s + v.
TEST_F (PresetBrowserTest, ThePageFollowsTheGuiSize)
{
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            r.getChildFile ("Drums").createDirectory();
            writeFile (r.getChildFile ("Warm.fxb"), "x");
        },
        1.0f));
    page().setScale (1.0f);

    EXPECT_EQ (column (0)->getBounds(), juce::Rectangle<int> (14, 10, 300, 418));
    EXPECT_EQ (page().GetNameEditor().getBounds(), juce::Rectangle<int> (1282, 348, 304, 30));
    EXPECT_EQ (page().GetSaveButton().getBounds(), juce::Rectangle<int> (1282, 388, 304, 30));
    WindowSnapshots::save (page(), "presets-size-1");
}

//==============================================================================
// The page in a window on the display.

namespace
{
// A host's window around the editor that counts what the display paints of it: each paint of
// the window ends in its paintOverChildren, whatever part of it changed.
struct PaintCountingWindow : HostedDisplay::HostWindow
{
    using HostWindow::HostWindow;
    void paintOverChildren (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
}   // namespace

// The page is painted when something on it changes, and not while it is left alone with a
// linked unit streaming its status and swinging its meters: neither after it opened, nor after
// the unit's Mode was turned by hand (which raises a program change with every status), nor
// after a resize. Each time it shows the page and its Home button alone, no program strip
// and no knob behind it.
TEST_F (PresetBrowserTest, APageLeftAloneOnTheDisplayIsNotPaintedAgain)
{
    SimulatedUnit unit { SimulatedUnit::Identity::at (unitAddress) };
    unit.setControl (UnitProtocol::KNOB_ADDR_MODE, { 3, 23, 0, 0, 0 });
    unit.setStatusInterval (30);
    ASSERT_TRUE (unit.start()) << unit.lastError();
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            r.getChildFile ("Drums").createDirectory();
            for (int i = 0; i < 40; ++i)
                writeFile (r.getChildFile ("Preset " + juce::String (i) + ".fxb"), "x");
        }));
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            editor->createComponentSnapshot (editor->getLocalBounds());   // painting applies the views
            return editor->GetViewMode() == ViewStereo && ! editor->ImagesLoading();
        },
        linkTimeoutMs));

    // Away from the places where other tests open theirs; one that covers it for a while asks
    // for no paint, as the server keeps the window's contents.
    PaintCountingWindow window (*editor, { 360, 500 });
    editor->GetPresetsButton().triggerClick();
    ASSERT_TRUE (
        pumpUntil ([&] { return editor->GetViewMode() == ViewPresets && page().HasBackground(); }, linkTimeoutMs));

    int swing = 0;
    const auto swingMeters = [&] (int milliseconds)
    {
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 50)
        {
            unit.setComp ((float) (-(++swing % 20) * 700), 0.0f);
            PluginHost::pumpMessages (50);
        }
    };
    // What a change shows is painted: until the window has not been painted for a second, at
    // most for 5 s of the release build (a page that paints without end never gets there).
    // Under the sanitizers on two cores a last paint of the change came after 300 ms of quiet.
    const auto paintWhatChanged = [&]
    {
        for (int quiet = 0, waited = 0; quiet < 1000 && waited < TestDeadlines::scaled (5000); waited += 100)
        {
            const int before = window.paints;
            swingMeters (100);
            quiet = window.paints == before ? quiet + 100 : 0;
        }
    };
    const auto showsThePageAlone = [&]
    {
        const int children = editor->getNumChildComponents();
        EXPECT_EQ (editor->getChildComponent (children - 1), &editor->GetHomeButton());
        EXPECT_EQ (editor->getChildComponent (children - 2), &page());
        EXPECT_TRUE (page().isVisible());
        for (int k = 1; k <= VellmorinEditor::stripCount; ++k)
            EXPECT_FALSE (editor->GetProgramStrip (true, k).isVisible()) << "strip " << k;
        for (int i = 0; i <= KnobModeR; ++i)
            EXPECT_FALSE (knob (i).isVisible()) << "knob " << i;
    };

    struct Case
    {
        const char* what;
        std::function<bool()> change;   // false when it did not take effect
    };
    const Case cases[] {
        { "opened", [] { return true; } },
        { "the unit's Mode turned by hand",
          [&]
          {
              unit.setControl (UnitProtocol::KNOB_ADDR_MODE, { 6, 23, 0, 0, 0 });
              unit.setMovedByHand (UnitProtocol::KNOB_ADDR_MODE, true);
              return pumpUntil ([&] { return data().GetProgramNumber() == 7; }, waitMs);
          } },
        { "a resize",
          [&]
          {
              data().SetResizeRequest (true);
              return pumpUntil ([&] { return ! data().GetResizeRequest(); }, waitMs);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.change());
        paintWhatChanged();
        showsThePageAlone();

        window.paints = 0;
        swingMeters (1000);
        EXPECT_EQ (window.paints, 0);
    }
}
