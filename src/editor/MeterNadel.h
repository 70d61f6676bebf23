#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A VU needle: a thin rounded bar much taller than the component. The editor turns the
// component about a pivot below its lower edge, so only the bar's tip shows and the rest is
// clipped away. It only draws: clicks go through to the editor and the knobs below.
// Message thread only.
class MeterNadel : public juce::Component
{
public:
    // The bar, shared with the shadow so both run along the same line.
    static constexpr float barTop = 4.0f;
    static constexpr float barLength = 412.0f;
    static constexpr float cornerSize = 10.0f;

    explicit MeterNadel (juce::uint32 argb);

    void setScale (float guiSize);

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    const juce::Colour colour;
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterNadel)
};
