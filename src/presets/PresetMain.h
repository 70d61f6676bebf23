#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;
class ProductConstants;

// The preset page of the window: covers the whole editor while the engineer keeps presets.
// For now it shows the page's background and title; the folder columns and the name field
// come with the preset browser. Message thread only.
class PresetMain : public juce::Component
{
public:
    PresetMain (const ProductConstants* globalSettings, GlobalData* globalData);

    void setScale (float guiSize) { scale = guiSize; }
    void paint (juce::Graphics& g) override;

private:
    const ProductConstants* const globalSettings;
    GlobalData* const globalData;
    juce::Image background;
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMain)
};
