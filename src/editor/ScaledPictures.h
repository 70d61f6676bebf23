#pragma once

#include <juce_graphics/juce_graphics.h>

// Pictures drawn at a size other than their own are resampled once per size, not on every
// paint: the panel repaints under the moving needles many times a second, and resampling the
// plate and the frame each time cost a quarter of a core. The resampled copies are shared by
// every window of the process (two instances at one GUI size use the same pixels), and only
// the most recent few are kept. Message thread only.
namespace ScaledPictures
{
    // Draws the whole picture into the rectangle (x, y, width, height); an empty picture or
    // rectangle draws nothing.
    void draw (juce::Graphics& g, const juce::Image& picture, int x, int y, int width, int height);
}
