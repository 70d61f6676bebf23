#include "ManuelOverWriteBtn.h"

#include "ui/GuiScale.h"

ManuelOverWriteBtn::ManuelOverWriteBtn()
{
    setInterceptsMouseClicks (false, false);
}

void ManuelOverWriteBtn::paint (juce::Graphics& g)
{
    // An outline thicker than half the side fills the square for every side up to 100 pixels.
    constexpr int lineThickness = 50;
    const auto side = GuiScale::scaled (baseSide, scale);
    g.setColour (juce::Colour (0xffff0000));
    g.drawRect (0, 0, side, side, lineThickness);
}
