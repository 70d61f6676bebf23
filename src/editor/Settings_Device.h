#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GlobalData;

// The preferences page of the unit itself: the brightness of the unit's display, within the
// range the unit reports. A move goes to the unit through the instance's change sender.
// With no unit linked there is no range, and the slider stays disabled. Message thread only.
class Settings_Device : public juce::Component, private juce::Slider::Listener
{
public:
    explicit Settings_Device (GlobalData* globalData);
    ~Settings_Device() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& GetBrightnessSlider() noexcept { return *brightnessSlider; }

private:
    void sliderValueChanged (juce::Slider* slider) override;

    void ShowUnitsBrightness();

    GlobalData* const globalData;   // not owned; the window keeps it alive
    // Declared first so that it outlives every child that still points at it.
    juce::LookAndFeel_V4 lookAndFeel;
    std::unique_ptr<juce::GroupComponent> brightnessGroup;
    std::unique_ptr<juce::Slider> brightnessSlider;
    std::unique_ptr<juce::Label> brightLabel, darkLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings_Device)
};
