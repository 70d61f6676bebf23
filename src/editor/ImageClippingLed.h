#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A clip LED: its picture, shrunk to the LED's place on the panel. The editor shows and hides
// it as the unit's clip bits change. It only draws: clicks go through. Message thread only.
class ImageClippingLed : public juce::Component
{
public:
    // An empty image (one that failed to decode) leaves the LED blank.
    explicit ImageClippingLed (const juce::Image& picture);

    void setScale (float guiSize) { scale = guiSize; }

    void paint (juce::Graphics& g) override;

private:
    static constexpr int baseWidth = 16;
    static constexpr int baseHeight = 10;

    const juce::Image image;
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageClippingLed)
};
