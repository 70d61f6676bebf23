/*
 * The balance page paints its background, a grey one-pixel border and its class name centred in
 * white; it places no children and leaves the data pointer unused.
 */
#include "Settings_Balance.h"

Settings_Balance::Settings_Balance (GlobalData* data) : globalData (data)
{
    juce::ignoreUnused (globalData);
}

void Settings_Balance::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (14.0f);
    g.drawText ("Settings_Balance", getLocalBounds(), juce::Justification::centred, true);
}

void Settings_Balance::resized()
{
}
