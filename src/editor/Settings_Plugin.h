#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GlobalData;

// The preferences page of the plug-in: the window's size, the knobs' resolution and the
// switch that ignores empty presets. Each change is stored at once (and written to the
// instance's GUI settings file); the plug-in window applies size and resolution on its next
// tick. Message thread only.
class Settings_Plugin : public juce::Component, private juce::Button::Listener, private juce::Slider::Listener
{
public:
    explicit Settings_Plugin (GlobalData* globalData);
    ~Settings_Plugin() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& GetSizeSlider() noexcept { return *sizeSlider; }
    juce::Slider& GetResolutionSlider() noexcept { return *resolutionSlider; }
    juce::ToggleButton& GetZeroPresetToggle() noexcept { return *zeroPresetToggle; }

    static constexpr double largestSize = 5.0;
    static constexpr double finestResolution = 1.0, coarsestResolution = 1000.0;

private:
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    void ShowStoredValues();

    GlobalData* const globalData;   // not owned; the window keeps it alive
    // Declared first so that it outlives every child that still points at it.
    juce::LookAndFeel_V4 lookAndFeel;
    std::unique_ptr<juce::GroupComponent> sizeGroup;
    std::unique_ptr<juce::Slider> sizeSlider;
    std::unique_ptr<juce::Label> highLabel, bigLabel, smallLabel, lowLabel;
    std::unique_ptr<juce::GroupComponent> resolutionGroup;
    std::unique_ptr<juce::Slider> resolutionSlider;
    std::unique_ptr<juce::ToggleButton> zeroPresetToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings_Plugin)
};
