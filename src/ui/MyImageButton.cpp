/*
 * Flips a 0/1 state on each press of an enabled button, hands the new state to GlobalData's
 * SetBypass for the bypass id, and paints the image the state picks, with its top-left 236-pixel
 * square stretched to the bounds.
 */
#include "MyImageButton.h"

#include "core/GlobalData.h"

MyImageButton::MyImageButton (const juce::Image& firstImage, const juce::Image& secondImage, GlobalData* data)
    : first (firstImage),
      second (secondImage),
      globalData (data)
{
}

void MyImageButton::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())   // false also when a parent is disabled
        return;

    // Any value but 1, even one set through setState, turns into 1.
    state = state == 1 ? 0 : 1;
    if (buttonId == bypassButtonId && globalData != nullptr)
        globalData->SetBypass (state);
    repaint();
}

void MyImageButton::paint (juce::Graphics& g)
{
    const auto& image = state == 1 ? first : second;
    if (image.isValid())
        g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, 0, imageSize, imageSize);
}

void MyImageButton::setState (int newState)
{
    state = newState;
    repaint();
}
