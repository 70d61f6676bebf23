/*
 * Button font height is 14 plus 14 per unit of GUI size: size 0.5 gives 21.
 */
#include "CLookAndFeel.h"

juce::Font CLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (baseFontHeight + baseFontHeight * scale, juce::Font::plain);
}
