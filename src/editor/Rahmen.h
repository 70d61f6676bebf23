#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;

// A full-size picture layer of the panel: the front plate behind everything, or the frame
// overlay in front of the meter, stretched over the whole component. It only draws: clicks
// go through to the knobs and the editor below. Message thread only.
class Rahmen : public juce::Component
{
public:
    explicit Rahmen (GlobalData* globalData);

    // Keeps a reference to the picture and lets go of the previous one; an empty image leaves
    // the layer blank. Message thread only: paint reads the reference without a lock, so the
    // editor's image loader decodes on its own thread and hands each picture over on the
    // message thread.
    void setImage (const juce::Image& picture);
    // Stored like the other widgets' scale but unused: the picture follows the bounds.
    void setScale (float guiSize) { scale = guiSize; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    [[maybe_unused]] float scale = 0.0f;
    [[maybe_unused]] GlobalData* const globalData;   // its instance; drawing needs nothing from it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rahmen)
};
