#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives text buttons a font that grows with the GUI size. The editor scales it in every
// layout. Message thread only.
class CLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void setScale (float guiSize) { scale = guiSize; }

    // The button and its height do not matter: the font follows the GUI size alone.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

private:
    static constexpr float baseFontHeight = 14.0f;

    float scale = 0.0f;
};
