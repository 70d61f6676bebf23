// The preferences window on the virtual display, with real processors, the plug-in window and
// a simulated unit: every change goes at once to the instance and its GUI settings file, the
// plug-in window follows size and resolution, the unit's brightness goes out through the
// change sender, and a window left open after its instance changes nothing. Snapshots of
// both pages are written next to the test log (VELLMORIN_SNAPSHOTS names another folder).
#include "NetTestSupport.h"
#include "WindowSnapshots.h"
#include "WindowTestSupport.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "editor/DeviceDialogs.h"
#include "editor/Settings_Device.h"
#include "editor/Settings_Document.h"
#include "editor/Settings_Plugin.h"
#include "editor/VellmorinEditor.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/Knob.h"
#include "ui/WindowKeeper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace WindowTestSupport;

namespace
{
constexpr int brightnessAddress = 7;

juce::String guiSettings()
{
    return settingsFile (1, "GuiSettings.txt").loadFileAsString();
}

int guiSettingsFilesAnywhere()
{
    return (int) TestEnvironment::productFolder()
        .findChildFiles (juce::File::findFiles, true, "GuiSettings.txt")
        .size();
}

std::vector<std::string> brightnessRequests (const SimulatedUnit& unit)
{
    std::vector<std::string> paths;
    for (const auto& request : unit.receivedRequests())
        if (request.path.rfind ("/knob?" + std::to_string (brightnessAddress) + "/", 0) == 0)
            paths.push_back (request.path);
    return paths;
}

class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEnvironment::clearProductFolder(); }

    void TearDown() override
    {
        for (auto& window : windows)
            delete window.getComponent();
        editor.reset();
        processor.reset();
        PluginHost::pumpMessages (20);
    }

    void startUnit (SimulatedUnit::Control brightness)
    {
        unit.setControl (brightnessAddress, brightness);
        unit.setStatusInterval (30);
        ASSERT_TRUE (unit.start()) << unit.lastError();
        storeAddress (1, unitAddress);
    }

    void openInstance (bool withWindow)
    {
        processor = std::make_unique<VellmorinProcessor>();
        if (! withWindow)
            return;
        editor.reset (dynamic_cast<VellmorinEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
    }

    DeviceDialogs::Instance instance() const
    {
        const auto objects = processor->SharedLinkObjects();
        return { objects.globalData, objects.tcpip, objects.constants };
    }

    // As the right-click menu shows it.
    Settings_Document& openPreferences (DeviceDialogs::Instance owner)
    {
        auto* window = new Settings_Document ("Vellmorin Preferences", juce::Colour (0xffffffff), std::move (owner));
        window->setBounds (40, 40, Settings_Document::width, Settings_Document::height);
        window->setResizable (false, false);
        window->setUsingNativeTitleBar (true);
        window->setVisible (true);
        window->setAlwaysOnTop (true);
        windows.emplace_back (window);
        return *window;
    }

    bool paintUntil (const std::function<bool()>& condition, int milliseconds)
    {
        return WindowTestSupport::paintUntil (editor, condition, milliseconds);
    }

    bool reachesStereo()
    {
        return paintUntil ([&] { return editor->GetViewMode() == ViewStereo && ! editor->ImagesLoading(); },
                           linkTimeoutMs);
    }

    GlobalData& data() const { return *processor->GetGlobalData(); }

    SimulatedUnit unit { SimulatedUnit::Identity::at (unitAddress) };
    std::unique_ptr<VellmorinProcessor> processor;
    std::unique_ptr<VellmorinEditor> editor;
    std::vector<juce::Component::SafePointer<Settings_Document>> windows;
};
}   // namespace

// The window's own layout: two tabs with their pages inside a margin of 10, "Device" first.
// Closing it with its title bar deletes it.
TEST_F (SettingsWindowTest, TheWindowShowsTwoPagesAndItsCloseButtonDeletesIt)
{
    openInstance (false);
    auto& window = openPreferences (instance());
    auto& tabs = window.GetTabs();
    ASSERT_EQ (tabs.getNumTabs(), 2);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Device", "Plugin" }));
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (tabs.getBounds(), juce::Rectangle<int> (10, 10, 400, 220))
        << "the window's layout leaves the tabs where they are";
    EXPECT_EQ (tabs.getTabContentComponent (0), &window.GetDevicePage());
    EXPECT_EQ (tabs.getTabContentComponent (1), &window.GetPluginPage());
    EXPECT_EQ (window.GetPluginPage().GetZeroPresetToggle().getButtonText(), "Ignore emptpy presets (ProTools)");

    juce::Component::SafePointer<Settings_Document> watched (&window);
    window.closeButtonPressed();
    EXPECT_EQ (watched.getComponent(), nullptr);
}

// Size, resolution and the zero-preset switch: each change rewrites the GUI settings file at
// once, the plug-in window takes the size (v + v·s of its base) and the knobs the step
// (resolution / 10000) on its next tick.
TEST_F (SettingsWindowTest, ThePluginPageStoresEachChangeAndTheWindowFollows)
{
    startUnit ({ 50, 100, 0, 0, 0 });
    openInstance (true);
    ASSERT_TRUE (reachesStereo());
    auto& page = openPreferences (instance()).GetPluginPage();
    PluginHost::pumpMessages (100);

    struct SizeCase
    {
        double size;
        const char* line;
        int width, height;
    };
    for (const auto& c : { SizeCase { 2.5, "Size = 2.5;", 2800, 766 }, SizeCase { 0.0, "Size = 0;", 800, 219 },
                           SizeCase { 5.0, "Size = 5;", 4800, 1314 } })
    {
        SCOPED_TRACE (c.line);
        page.GetSizeSlider().setValue (c.size, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (data().GetGuiSize(), (float) c.size);
        EXPECT_TRUE (guiSettings().contains (c.line)) << guiSettings();
        EXPECT_TRUE (paintUntil ([&] { return editor->getWidth() == c.width; }, answerTimeoutMs));
        EXPECT_EQ (editor->getHeight(), c.height);
    }

    page.GetResolutionSlider().setValue (Settings_Plugin::coarsestResolution, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (data().GetKnobResolution(), 1000.0f);
    EXPECT_TRUE (guiSettings().contains ("Knob Resolution = 1000;")) << guiSettings();
    EXPECT_TRUE (paintUntil ([&] { return std::abs (processor->GetKnob (KnobInputL)->getInterval() - 0.1) < 1e-9; },
                             answerTimeoutMs));
    EXPECT_NEAR (processor->GetKnob (KnobOutputL)->getInterval(), 0.1, 1e-9);

    // Each click writes the file; a single write at the end would leave the first state unseen.
    auto& toggle = page.GetZeroPresetToggle();
    ASSERT_TRUE (toggle.getToggleState()) << "a fresh install ignores empty presets";
    for (const bool expected : { false, true })
    {
        toggle.triggerClick();
        ASSERT_TRUE (waitFor ([&] { return toggle.getToggleState() == expected; }, answerTimeoutMs));
        EXPECT_EQ (data().GetZeroPreset(), expected);
        EXPECT_TRUE (guiSettings().contains (expected ? "ZeroPreset = 1;" : "ZeroPreset = 0;")) << guiSettings();
    }

    page.GetSizeSlider().setValue (0.1, juce::sendNotificationSync);
    page.GetResolutionSlider().setValue (30.0, juce::sendNotificationSync);
    PluginHost::pumpMessages (100);
    windows.back()->GetTabs().setCurrentTabIndex (1);
    WindowSnapshots::save (*windows.back(), "settings-plugin");
}

// The resolution slider shows what the knobs use now, and showing it changes nothing; a
// stored 0 (the default file's) shows the slider's lower end and stays stored as it was.
TEST_F (SettingsWindowTest, TheStoredResolutionIsShownWithoutSendingIt)
{
    struct Case
    {
        int stored;
        double shown;
    };
    for (const auto& c : { Case { 250, 250.0 }, Case { 0, 1.0 } })
    {
        SCOPED_TRACE (c.stored);
        TestEnvironment::clearProductFolder();
        storeGuiSettings (1, c.stored, "", 1);
        openInstance (false);
        ASSERT_FLOAT_EQ (data().GetKnobResolution(), (float) c.stored);
        data().CheckKnobResolutionChanged();   // what loading the file raised

        auto& window = openPreferences (instance());
        PluginHost::pumpMessages (200);
        EXPECT_DOUBLE_EQ (window.GetPluginPage().GetResolutionSlider().getValue(), c.shown);
        EXPECT_FALSE (data().GetKnobResolutionChanged());
        EXPECT_FLOAT_EQ (data().GetKnobResolution(), (float) c.stored);
        EXPECT_TRUE (guiSettings().contains ("Knob Resolution = " + juce::String (c.stored) + ";")) << guiSettings();

        delete &window;
        windows.clear();
        processor.reset();
    }
}

// Opening the window with a unit linked sends the unit its brightness once more (the slider
// reports its first value as if moved), exactly once; a move sends the new value.
TEST_F (SettingsWindowTest, TheUnitsBrightnessIsShownAndSentOnceWhenTheWindowOpens)
{
    startUnit ({ 50, 100, 0, 0, 0 });
    openInstance (true);
    ASSERT_TRUE (reachesStereo());
    ASSERT_TRUE (waitFor ([&] { return data().GetScreenBrightnessMax() == 100.0f; }, answerTimeoutMs));
    PluginHost::pumpMessages (300);
    unit.clearReceived();

    auto& window = openPreferences (instance());
    auto& slider = window.GetDevicePage().GetBrightnessSlider();
    EXPECT_TRUE (slider.isEnabled());
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 100.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);
    EXPECT_DOUBLE_EQ (slider.getInterval(), 1.0);
    ASSERT_TRUE (waitFor ([&] { return ! brightnessRequests (unit).empty(); }, answerTimeoutMs));
    PluginHost::pumpMessages (1000);
    EXPECT_EQ (brightnessRequests (unit), std::vector<std::string> { "/knob?7/50" });
    WindowSnapshots::save (window, "settings-device");

    unit.clearReceived();
    slider.setValue (80.0, juce::sendNotificationSync);
    ASSERT_TRUE (waitFor ([&] { return ! brightnessRequests (unit).empty(); }, answerTimeoutMs));
    EXPECT_EQ (brightnessRequests (unit).front(), "/knob?7/80");
}

// No unit, or a range the unit reports that is no range: the slider stays disabled with the
// framework's own range, and nothing is stored for the change sender. A real range enables it.
TEST_F (SettingsWindowTest, WithoutARangeTheBrightnessSliderIsDisabledAndSendsNothing)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float value, maximum, minimum;
        bool enabled;
    };
    for (const auto& c :
         { Case { "no unit", 0.0f, 0.0f, 0.0f, false }, Case { "reversed", 50.0f, 0.0f, 100.0f, false },
           Case { "not a number", 50.0f, nan, 0.0f, false }, Case { "a range", 50.0f, 100.0f, 0.0f, true } })
    {
        SCOPED_TRACE (c.what);
        NetTestSupport::Link link;
        link.data->SetScreenBrightnessFromUnit (c.value, c.maximum, c.minimum);
        auto& window = openPreferences ({ link.data, link.client, link.constants });
        auto& slider = window.GetDevicePage().GetBrightnessSlider();
        PluginHost::pumpMessages (100);

        EXPECT_EQ (slider.isEnabled(), c.enabled);
        EXPECT_EQ (link.data->CheckScreenBrightnessChanged(), c.enabled);
        if (! c.enabled)
        {
            const juce::Slider untouched;
            EXPECT_EQ (slider.getRange(), untouched.getRange()) << "no range is set";
            EXPECT_EQ (slider.getValue(), untouched.getValue());
            WindowSnapshots::save (window, "settings-device-no-unit");
            slider.setValue (5.0, juce::sendNotificationSync);
            EXPECT_FALSE (link.data->GetScreenBrightnessChanged());
        }
        delete &window;
        windows.clear();
    }
}

// A window of a closed instance: one kept for the instance closes with it; one left open
// changes nothing and writes no file, whatever is moved.
TEST_F (SettingsWindowTest, AWindowOfAClosedInstanceChangesNothing)
{
    openInstance (false);
    const auto owner = instance();
    auto& kept = openPreferences (owner);
    WindowKeeper::Keep (&kept, owner.data.get());
    juce::Component::SafePointer<Settings_Document> keptWatch (&kept);
    auto& left = openPreferences (owner);
    PluginHost::pumpMessages (100);

    processor.reset();
    EXPECT_EQ (keptWatch.getComponent(), nullptr) << "closed with its instance";
    ASSERT_TRUE (owner.data->GetPleaseExit());
    for (const auto& file :
         TestEnvironment::productFolder().findChildFiles (juce::File::findFiles, true, "GuiSettings.txt"))
        file.deleteFile();
    // What the instance raised while it lived.
    owner.data->CheckResizeRequest();
    owner.data->CheckKnobResolutionChanged();
    owner.data->CheckScreenBrightnessChanged();

    const auto size = owner.data->GetGuiSize();
    const auto resolution = owner.data->GetKnobResolution();
    const auto zeroPreset = owner.data->GetZeroPreset();
    auto& page = left.GetPluginPage();
    page.GetSizeSlider().setValue (3.0, juce::sendNotificationSync);
    page.GetResolutionSlider().setValue (500.0, juce::sendNotificationSync);
    page.GetZeroPresetToggle().triggerClick();
    left.GetDevicePage().GetBrightnessSlider().setValue (5.0, juce::sendNotificationSync);
    PluginHost::pumpMessages (200);

    EXPECT_EQ (guiSettingsFilesAnywhere(), 0);
    EXPECT_EQ (owner.data->GetGuiSize(), size);
    EXPECT_EQ (owner.data->GetKnobResolution(), resolution);
    EXPECT_EQ (owner.data->GetZeroPreset(), zeroPreset);
    EXPECT_FALSE (owner.data->GetResizeRequest());
    EXPECT_FALSE (owner.data->GetKnobResolutionChanged());
    EXPECT_FALSE (owner.data->GetScreenBrightnessChanged());
}
