#include "MeterImages.h"

#include "GuiScale.h"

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

    g.drawImage (image, 0, 0, GuiScale::scaled (baseWidth, scale), GuiScale::scaled (baseHeight, scale),
                 0, 0, image.getWidth(), image.getHeight());
}
