#pragma once

// What the tests of the plug-in's windows share: instances with their window open in this
// process, bounded waits that keep the message loop running, and the settings files a fresh
// install would find. Message thread.
#include "TestEnvironment.h"
#include "TestWaits.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"

#include "core/GlobalData.h"
#include "editor/MousePopUpMenue.h"
#include "editor/VellmorinEditor.h"
#include "plugin/VellmorinProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace WindowTestSupport
{
inline constexpr int linkTimeoutMs = 60000;   // the pictures decode slowly under the sanitizers
inline constexpr int answerTimeoutMs = 10000;
// A set of window pictures, decoded on a worker: under the sanitizers the pixel work slows far
// more than the rest, and the suite's other windows decode theirs at the same time.
inline constexpr int picturesTimeoutMs = 60000;

// In turns of 20 ms, with the time of each wait named where it waits.
inline bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    return TestWaits::pumpUntil (condition, milliseconds, 20);
}

// A file in the numbered folder of an instance's settings.
inline juce::File settingsFile (int instance, const char* name)
{
    return TestEnvironment::productFolder().getChildFile (juce::String (instance)).getChildFile (name);
}

inline void storeSettingsFile (int instance, const char* name, const juce::String& text)
{
    const auto file = settingsFile (instance, name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

inline void storeAddress (int instance, const std::string& address)
{
    storeSettingsFile (instance, "IP.txt", address);
}

// The GUI settings file as the plug-in writes it, at the default size.
inline void storeGuiSettings (int instance, int knobResolution, const std::string& serial, int zeroPreset)
{
    storeSettingsFile (instance, "GuiSettings.txt",
                       "Size = 0.1;\r\nKnob Resolution = " + juce::String (knobResolution)
                           + ";\r\nSerial = " + juce::String (serial)
                           + ";\r\nFPS = 30;\r\nZeroPreset = " + juce::String (zeroPreset) + ";\r\nMonoMode = 0;\r\n");
}

// Off the desktop nothing paints by itself, and painting applies what a view shows: waits
// while painting the window, whenever it has one, as a screen would.
inline bool paintUntil (const std::unique_ptr<VellmorinEditor>& editor, const std::function<bool()>& condition,
                        int milliseconds)
{
    return waitFor (
        [&]
        {
            if (editor != nullptr)
                editor->createComponentSnapshot (editor->getLocalBounds());
            return condition();
        },
        milliseconds);
}

// One plug-in instance with its window open.
struct WindowedInstance
{
    std::unique_ptr<VellmorinProcessor> processor;
    std::unique_ptr<VellmorinEditor> editor;

    void open()
    {
        processor = std::make_unique<VellmorinProcessor>();
        editor.reset (dynamic_cast<VellmorinEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
    }

    void close()
    {
        editor.reset();
        processor.reset();
    }

    GlobalData& data() const { return *processor->GetGlobalData(); }
    MousePopUpMenue& menu() const { return editor->GetPopUpMenu(); }

    bool paintUntil (const std::function<bool()>& condition, int milliseconds)
    {
        return WindowTestSupport::paintUntil (editor, condition, milliseconds);
    }

    bool reachesView (int view, int milliseconds = linkTimeoutMs)
    {
        return paintUntil ([&] { return editor->GetViewMode() == view && ! editor->ImagesLoading(); }, milliseconds);
    }
};

// Two instances on a fresh install, and the simulated units they may link.
class TwoInstancesTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEnvironment::clearProductFolder(); }

    void TearDown() override
    {
        second.close();
        first.close();
        PluginHost::pumpMessages (20);
    }

    static void start (SimulatedUnit& unit)
    {
        unit.setStatusInterval (30);
        ASSERT_TRUE (unit.start()) << unit.lastError();
    }

    WindowedInstance first, second;
};
}   // namespace WindowTestSupport
