#pragma once

#include "DeviceDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Settings_Balance;
class Settings_Device;
class Settings_Plugin;

// The preferences window: a "Device" page (the unit's display brightness) and a "Plugin" page
// (window size, knob resolution, empty presets). Every change takes effect at once; there is
// no OK or Cancel. It lives on its own until its close button (or its instance closing)
// deletes it, and holds its instance's objects, so a window left open after the instance has
// gone changes nothing but finds nothing freed either. Message thread only.
class Settings_Document : public juce::DocumentWindow
{
public:
    Settings_Document (const juce::String& title, juce::Colour background, DeviceDialogs::Instance instance);
    ~Settings_Document() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void closeButtonPressed() override;

    juce::TabbedComponent& GetTabs() noexcept { return *tabs; }
    Settings_Device& GetDevicePage() noexcept { return *devicePage; }
    Settings_Plugin& GetPluginPage() noexcept { return *pluginPage; }

    static constexpr int width = 420, height = 240;   // the size the menu opens it at

private:
    const DeviceDialogs::Instance instance;
    juce::TabbedComponent* tabs = nullptr;   // owned as the window's content
    Settings_Device* devicePage = nullptr;   // owned by tabs
    Settings_Plugin* pluginPage = nullptr;   // owned by tabs
    std::unique_ptr<Settings_Balance> balancePage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings_Document)
};
