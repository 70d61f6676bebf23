#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The needle's shadow: a wider, translucent bar along the needle's line, turned by the editor
// like the needle. It only draws: clicks go through. Message thread only.
class MeterNadelSchatten : public juce::Component
{
public:
    MeterNadelSchatten();

    void setScale (float guiSize);

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterNadelSchatten)
};
