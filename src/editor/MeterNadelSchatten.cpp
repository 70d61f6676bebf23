/*
 * Fills a translucent rounded bar along the needle's bar, twice the needle's width and starting
 * further left.
 */
#include "MeterNadelSchatten.h"

#include "MeterNadel.h"

MeterNadelSchatten::MeterNadelSchatten()
{
    setInterceptsMouseClicks (false, false);
    setSize (3, 400);   // the editor's layout gives the real bounds
}

void MeterNadelSchatten::setScale (float guiSize)
{
    scale = guiSize;
    resized();
}

void MeterNadelSchatten::paint (juce::Graphics& g)
{
    // GUI size 1 gives width 3 from x 0, against the needle's 1.5 from x 2.
    const auto width = (float) (1.5 * (double) scale + 1.5);
    g.setColour (juce::Colour (0x49000000));
    g.fillRoundedRectangle (0.0f, MeterNadel::barTop, width, MeterNadel::barLength, MeterNadel::cornerSize);
}
