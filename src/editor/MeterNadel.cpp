/*
 * Fills one rounded bar in the given colour, widening and moving right as the GUI size grows.
 */
#include "MeterNadel.h"

MeterNadel::MeterNadel (juce::uint32 argb) : colour (argb)
{
    setInterceptsMouseClicks (false, false);
    setSize (3, 400);   // the editor's layout gives the real bounds
}

void MeterNadel::setScale (float guiSize)
{
    scale = guiSize;
    resized();
}

void MeterNadel::paint (juce::Graphics& g)
{
    // GUI size 1 gives a bar 1.5 wide starting at x 2.
    const auto width = (float) (0.75 * (double) scale + 0.75);
    g.setColour (colour);
    g.fillRoundedRectangle (1.0f + scale, barTop, width, barLength, cornerSize);
}
