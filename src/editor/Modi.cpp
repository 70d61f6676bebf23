/*
 * Holds a replaceable picture drawn scaled into the strip rectangle; the same image again skips
 * the repaint, and an invalid one draws nothing.
 */
#include "Modi.h"

#include "ui/GuiScale.h"
#include "ui/ScaledPictures.h"

Modi::Modi()
{
    setInterceptsMouseClicks (false, false);
}

void Modi::setImage (const juce::Image& picture)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (picture == image)
        return;

    image = picture;
    repaint();
}

void Modi::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    ScaledPictures::draw (g, image, 0, 0, GuiScale::scaled (baseWidth, scale), GuiScale::scaled (baseHeight, scale));
}
