#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program strip: the picture of the unit's current program, shrunk into the strip below
// the meter face. The editor holds one per program and shows the current one. It only draws:
// clicks go through. Message thread only.
class Modi : public juce::Component
{
public:
    // The rectangle it draws its picture into at GUI size 0.
    static constexpr int baseWidth = 154;
    static constexpr int baseHeight = 15;

    Modi();

    // Keeps a reference to the picture and lets go of the previous one; an empty image leaves
    // the widget blank. Message thread only: paint reads the reference without a lock, so the
    // editor's image loader decodes on its own thread and hands each picture over on the
    // message thread.
    void setImage (const juce::Image& picture);
    void setScale (float guiSize) { scale = guiSize; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modi)
};
