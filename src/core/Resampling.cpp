/*
 * Rescales images with JUCE's high resampling quality. picture scales a whole image and frame cuts
 * a rectangle out first, while strip rebuilds a vertical filmstrip by scaling each frame through
 * frame and drawing it at its slot in a new image.
 */
#include "Resampling.h"

juce::Image Resampling::picture (const juce::Image& source, int width, int height)
{
    return source.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

juce::Image Resampling::frame (const juce::Image& strip, juce::Rectangle<int> frame, int width, int height)
{
    return strip.getClippedImage (frame).rescaled (width, height, juce::Graphics::highResamplingQuality);
}

juce::Image Resampling::strip (const juce::Image& source, int frames, int side)
{
    if (! source.isValid() || frames < 1 || side < 1)
        return {};

    // Integer division: a 300-pixel-high strip of 3 frames gives 100-pixel frames, and any rows
    // past frames * sourceSide are left out.
    const int sourceSide = source.getHeight() / frames;
    if (sourceSide == side && source.getWidth() == side)
        return source;

    juce::Image result (source.getFormat(), side, side * frames, true);
    juce::Graphics g (result);
    for (int index = 0; index < frames; ++index)
        g.drawImageAt (frame (source, { 0, index * sourceSide, source.getWidth(), sourceSide }, side, side), 0,
                       index * side);
    return result;
}
