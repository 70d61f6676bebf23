#include "PresetMain.h"

#include "core/Artwork.h"
#include "core/ProductConstants.h"

PresetMain::PresetMain (const ProductConstants* settings, GlobalData* data)
    : globalSettings (settings), globalData (data), background (Artwork::loadShared (Artwork::Id::presetPageBackground))
{
    juce::ignoreUnused (globalData);
}

void PresetMain::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);

    g.setColour (juce::Colour (0xffe8e2d4));
    g.setFont (juce::Font (16.0f * (1.0f + scale), juce::Font::bold));
    const auto title = juce::String::fromUTF8 (globalSettings->GetProductName().c_str()) + " Presets";
    g.drawText (title, getLocalBounds().reduced ((int) (12.0f * (1.0f + scale))), juce::Justification::topLeft);
}
