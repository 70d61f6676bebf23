/*
 * Draws the plate or frame picture stretched over the whole component, ignoring clicks; an image
 * sharing the current pixels skips the repaint.
 */
#include "Rahmen.h"

#include "ui/ScaledPictures.h"

Rahmen::Rahmen (GlobalData* data)
    : globalData (data)
{
    setInterceptsMouseClicks (false, false);
}

void Rahmen::setImage (const juce::Image& picture)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (picture == image)
        return;

    image = picture;
    repaint();
}

void Rahmen::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    ScaledPictures::draw (g, image, 0, 0, getWidth(), getHeight());
}
