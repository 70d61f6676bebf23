// The preset page's test fixture: a real instance with its window in this process, on the
// virtual display, with a preset library made for each test, and the helpers that press rows,
// read menus and answer the page's boxes.
#pragma once

#include "GuiTestSupport.h"
#include "TestEnvironment.h"
#include "WindowTestSupport.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "core/ProductConstants.h"
#include "editor/VellmorinEditor.h"
#include "link/UnitProtocol.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/EditableTextCustomComponent.h"
#include "presets/PresetFiles.h"
#include "presets/PresetHost.h"
#include "presets/PresetMain.h"
#include "presets/PresetQuestion.h"
#include "presets/TableDemoComponent.h"
#include "ui/Knob.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace PresetPageTesting
{
using Cell = TableDemoComponent::EditableTextCustomComponent;

using WindowTestSupport::linkTimeoutMs;
inline constexpr int waitMs = 5000;

inline juce::File presetRoot()
{
    return PresetFiles::RootFolder (ProductConstants().GetProductName());
}

inline void writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

// Every file and folder below the root with its contents ("<folder>" for a folder).
inline std::map<juce::String, juce::String> treeOf (const juce::File& root)
{
    std::map<juce::String, juce::String> tree;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        tree[file.getRelativePathFrom (root)] =
            file.isDirectory() ? juce::String ("<folder>") : file.loadFileAsString();
    }
    return tree;
}

// A press on the middle of the component, as the mouse would deliver it.
inline juce::MouseEvent pressOn (juce::Component& target, juce::ModifierKeys mods)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             centre,
             mods,
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &target,
             &target,
             now,
             centre,
             now,
             1,
             false };
}

using GuiTestSupport::buttonTextsOf;
using GuiTestSupport::itemsOf;
using GuiTestSupport::MenuItem;
using GuiTestSupport::pressButton;
using TestWaits::pumpUntil;

class PresetBrowserTest : public ::testing::Test
{
protected:
    void TearDown() override { close(); }

    void close()
    {
        editor.reset();
        presetPage = nullptr;
        processor.reset();
        PluginHost::pumpMessages (20);
    }

    // A fresh install whose preset root holds what makeFiles writes; the window opens on it.
    void open (const std::function<void (const juce::File&)>& makeFiles = {}, float guiSize = 0.1f)
    {
        TestEnvironment::clearProductFolder();
        root = presetRoot();
        ASSERT_NE (root, juce::File());
        root.deleteRecursively();
        root.createDirectory();
        if (makeFiles)
            makeFiles (root);

        processor = std::make_unique<VellmorinProcessor>();
        processor->GetGlobalData()->SetSize (guiSize);
        editor.reset (dynamic_cast<VellmorinEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        presetPage = &editor->GetPresetPage();
        ASSERT_EQ (presetPage->GetRootFolder(), root);
        tick();
        ASSERT_NE (column (0), nullptr);
    }

    // The page's step at once, then the timers of the page, the cells and the processor.
    void tick (int milliseconds = 80)
    {
        page().timerCallback();
        PluginHost::pumpMessages (milliseconds);
    }

    PresetMain& page() { return *presetPage; }
    TableDemoComponent* column (int c) { return page().GetColumn (c); }
    GlobalData& data() { return *processor->GetGlobalData(); }
    Knob& knob (int index) { return *processor->GetKnob (index); }

    static int rowOf (TableDemoComponent& col, const juce::String& name) { return col.GetNames().indexOf (name); }

    bool lists (int c, const juce::String& name)
    {
        auto* col = column (c);
        return col != nullptr && col->isVisible() && rowOf (*col, name) >= 0;
    }

    // The cell of the named row, scrolled into view; null when the column does not list it.
    Cell* cellOf (int c, const juce::String& name)
    {
        auto* col = column (c);
        if (col == nullptr || rowOf (*col, name) < 0)
            return nullptr;
        const int row = rowOf (*col, name);
        col->GetTable().scrollToEnsureRowIsOnscreen (row);
        PluginHost::pumpMessages (10);
        return col->GetCell (row);
    }

    // A press on the named row's cell, then the page's next steps.
    bool press (int c, const juce::String& name, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto* cell = cellOf (c, name);
        if (cell == nullptr)
            return false;
        cell->mouseDown (pressOn (*cell, mods));
        tick();
        return true;
    }

    // "Save" with the typed name, served by the processor and listed again.
    void save (const juce::String& typedName)
    {
        page().GetNameEditor().setText (typedName, juce::sendNotification);
        page().GetSaveButton().triggerClick();
        PluginHost::pumpMessages (30);   // the click is delivered as a message
        ASSERT_TRUE (
            pumpUntil ([&] { return ! data().GetSavePresetRequest() && ! data().GetPresetListChanged(); }, waitMs));
        tick();
    }

    // Types the name into the cell's open editor and presses Return. The window is not on the
    // desktop, so the editor never holds the keyboard focus: the text goes in without a change
    // message, which the label would take for a loss of focus and so discard the edit.
    void typeAndReturn (Cell& cell, const juce::String& text)
    {
        if (! cell.isBeingEdited())
            cell.showEditor();
        auto* field = cell.getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        field->setText (text, false);
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        tick();
        tick();
    }

    void setKnobs (double input, double threshold)
    {
        knob (KnobInputL).setValue (input, juce::sendNotificationSync);
        knob (KnobThresholdL).setValue (threshold, juce::sendNotificationSync);
    }

    bool knobsAre (double input, double threshold)
    {
        return juce::approximatelyEqual (knob (KnobInputL).getValue(), input)
               && juce::approximatelyEqual (knob (KnobThresholdL).getValue(), threshold);
    }

    juce::File root;
    std::unique_ptr<VellmorinProcessor> processor;
    std::unique_ptr<VellmorinEditor> editor;
    PresetMain* presetPage = nullptr;
};
}   // namespace PresetPageTesting
