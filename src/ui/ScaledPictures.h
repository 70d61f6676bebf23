#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// Pictures drawn at a size other than their own are resampled once per size, not on every
// paint: the panel repaints under the moving needles many times a second, and resampling the
// plate and the frame each time cost a quarter of a core. The window's picture loader
// prepares its pictures at the size they are drawn at, so this is for the moments after a
// change of GUI size until those arrive, for the frames of strips drawn larger than their own
// and for the small pictures no loader prepares. The resampled copies are shared by every
// window of the process (two instances at one GUI size use the same pixels), and only the
// most recent few are kept. Message thread only.
namespace ScaledPictures
{
// Draws the whole picture into the rectangle (x, y, width, height); an empty picture or
// rectangle draws nothing.
void draw (juce::Graphics& g, const juce::Image& picture, int x, int y, int width, int height);

// Draws one frame of a filmstrip, the area `frame` of `strip`, into the rectangle. A strip
// holds up to 180 frames of which a window shows a handful, so frames are resampled only
// when first drawn at a size, and the least recently drawn are dropped past
// frameBudgetBytes. An empty strip, frame or rectangle draws nothing.
void drawFrame (juce::Graphics& g, const juce::Image& strip, juce::Rectangle<int> frame, int x, int y, int width,
                int height);

// Holds the frames of a window's twenty knobs even at GUI size 5 (half a megabyte each),
// and at the usual sizes every frame of the knob strip (3 MB at 66 pixels).
constexpr std::size_t frameBudgetBytes = 16 * 1024 * 1024;

// The pixels of the resampled frames held now.
std::size_t frameBytes();

// The pixels of every resampled copy held now, whole pictures and frames.
std::size_t heldBytes();

// Drops the copies of pictures that nobody but these caches holds any more: a window that
// took the pictures of its new size no longer draws the old ones, and the caches would
// otherwise keep them, full size and all, until newer copies push them out.
void forgetUnusedPictures();
}   // namespace ScaledPictures
