#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A layer of the panel that only draws one picture: clicks go through to what lies below.
// A layer with a base size draws its picture into that rectangle grown by the GUI size,
// whatever its bounds; one without fills its whole component. Message thread only.
class PictureLayer : public juce::Component
{
public:
    // Keeps a reference to the picture and lets go of the previous one; an empty image leaves
    // the layer blank. Message thread only: paint reads the reference without a lock, so the
    // editor's image loader decodes on its own thread and hands each picture over on the
    // message thread.
    void setImage (const juce::Image& picture);
    // The GUI size the base rectangle grows by; a layer that fills its component ignores it.
    void setScale (float guiSize) { scale = guiSize; }

    void paint (juce::Graphics& g) override;

protected:
    PictureLayer();
    PictureLayer (int baseWidth, int baseHeight);

private:
    const int baseWidth = 0, baseHeight = 0;
    juce::Image image;
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PictureLayer)
};
