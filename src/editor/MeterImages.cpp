/*
 * Holds a replaceable picture drawn scaled into the face rectangle; setting the same image again
 * skips the repaint, and an invalid one draws nothing.
 */
#include "MeterImages.h"

#include "ui/GuiScale.h"
#include "ui/ScaledPictures.h"

MeterImages::MeterImages()
{
    setInterceptsMouseClicks (false, false);
}

void MeterImages::setImage (const juce::Image& picture)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (picture == image)
        return;

    image = picture;
    repaint();
}

void MeterImages::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    ScaledPictures::draw (g, image, 0, 0, GuiScale::scaled (baseWidth, scale), GuiScale::scaled (baseHeight, scale));
}
