#pragma once

#include <juce_graphics/juce_graphics.h>

// The one way the plug-in resamples a picture to the size it is drawn at. The copies the
// window makes as it paints, the pictures it prepares for a GUI size on its loader's thread
// and the smaller renditions of the filmstrips that the artwork generator embeds all come
// from here, so that a picture looks the same whichever of them drew it. Any thread: each
// call works on images of its own.
namespace Resampling
{
// The picture at width x height; the picture itself when it has that size already.
juce::Image picture (const juce::Image& source, int width, int height);

// The area `frame` of a filmstrip at width x height, as a picture of its own.
juce::Image frame (const juce::Image& strip, juce::Rectangle<int> frame, int width, int height);

// A filmstrip of the same frames, each side x side: the strip's frames are square and
// stacked from the top, `frames` of them. The strip itself when its frames have that side
// already; an empty image for an empty strip, no frames or no side.
juce::Image strip (const juce::Image& source, int frames, int side);
}   // namespace Resampling
