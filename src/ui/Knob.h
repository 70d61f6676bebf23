#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary control drawn as one frame of a filmstrip (frames stacked vertically, minimum at
// the top). The processor owns the knobs for its whole life; knobs 0 to 19 hold the current
// control values. Message thread only.
class Knob : public juce::Slider
{
public:
    explicit Knob (int knobIndex);

    void setFilmstrip (const juce::Image& image, int frameCount);
    int getIndex() const noexcept { return index; }
    int getNumFrames() const noexcept { return numFrames; }
    int getFrameWidth() const noexcept { return numFrames > 0 ? frameWidth : 0; }
    bool isDragging() const noexcept { return dragging; }

    // The frame the current value shows, always inside the strip.
    int getFrameIndex() const noexcept;

    void paint (juce::Graphics& g) override;
    void startedDragging() override { dragging = true; }
    void stoppedDragging() override { dragging = false; }

private:
    juce::Image filmstrip;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool dragging = false;
    const int index;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
