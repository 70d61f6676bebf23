#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The moved-by-hand LED of one knob: a red square the editor shows while the knob's value
// was last changed on the unit itself. It only draws: clicks go through to the knob below.
// Message thread only.
class ManuelOverWriteBtn : public juce::Component
{
public:
    ManuelOverWriteBtn();

    void setScale (float guiSize) { scale = guiSize; }

    void paint (juce::Graphics& g) override;

private:
    static constexpr int baseSide = 8;

    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManuelOverWriteBtn)
};
