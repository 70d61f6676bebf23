#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;

// The bypass button: a two-image toggle that writes its state into GlobalData when clicked.
// The first image shows while the state is 1. Message thread only. (A Component is already
// a MouseListener, so one base serves both mouse paths.)
class MyImageButton : public juce::Component
{
public:
    MyImageButton (const juce::Image& firstImage, const juce::Image& secondImage, GlobalData* globalData);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Shows the unit's state; writes nothing into GlobalData.
    void setState (int newState);
    int getState() const noexcept { return state; }

private:
    static constexpr int bypassButtonId = 1;
    static constexpr int imageSize = 236;

    int state = 0;
    const int buttonId = bypassButtonId;
    juce::Image first, second;
    GlobalData* const globalData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyImageButton)
};
