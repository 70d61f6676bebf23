/*
 * Draws one fixed picture into a 16 by 10 rectangle scaled by GUI size; an invalid picture draws
 * nothing.
 */
#include "ImageClippingLed.h"

#include "ui/GuiScale.h"
#include "ui/ScaledPictures.h"

ImageClippingLed::ImageClippingLed (const juce::Image& picture) : image (picture)
{
    setInterceptsMouseClicks (false, false);
}

void ImageClippingLed::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    ScaledPictures::draw (g, image, 0, 0, GuiScale::scaled (baseWidth, scale), GuiScale::scaled (baseHeight, scale));
}
