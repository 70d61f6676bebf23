#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A meter face: the scale behind the VU needle, one per meter page of the unit. The editor
// holds one per page and shows the current one. It only draws: clicks go through. Message
// thread only.
class MeterImages : public juce::Component
{
public:
    // The rectangle it draws its picture into at GUI size 0.
    static constexpr int baseWidth = 154;
    static constexpr int baseHeight = 89;

    MeterImages();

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterImages)
};
