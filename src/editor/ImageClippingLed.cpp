#include "ImageClippingLed.h"

#include "GuiScale.h"

ImageClippingLed::ImageClippingLed (const juce::Image& picture)
    : image (picture)
{
    setInterceptsMouseClicks (false, false);
}

void ImageClippingLed::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    g.drawImage (image, 0, 0, GuiScale::scaled (baseWidth, scale), GuiScale::scaled (baseHeight, scale),
                 0, 0, image.getWidth(), image.getHeight());
}
