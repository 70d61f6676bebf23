/*
 * Draws one picture on a panel layer that lets every click through: a layer with a base size draws
 * into that size grown by the GUI scale, one without stretches over its bounds.
 */
#include "PictureLayer.h"

#include "ui/GuiScale.h"
#include "ui/ScaledPictures.h"

PictureLayer::PictureLayer()
{
    setInterceptsMouseClicks (false, false);
}

PictureLayer::PictureLayer (int width, int height) : baseWidth (width), baseHeight (height)
{
    setInterceptsMouseClicks (false, false);
}

void PictureLayer::setImage (const juce::Image& picture)
{
    // Setting an image that shares the current pixels returns early, so handing the same picture
    // over again costs no repaint.
    JUCE_ASSERT_MESSAGE_THREAD
    if (picture == image)
        return;

    image = picture;
    repaint();
}

void PictureLayer::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    if (baseWidth > 0)
        ScaledPictures::draw (g, image, 0, 0, GuiScale::scaled (baseWidth, scale),
                              GuiScale::scaled (baseHeight, scale));
    else
        ScaledPictures::draw (g, image, 0, 0, getWidth(), getHeight());
}
