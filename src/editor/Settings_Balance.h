#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;

// A page the preferences window creates but never shows: the balance of the unit's two
// channels has no control of its own yet. Message thread only.
class Settings_Balance : public juce::Component
{
public:
    explicit Settings_Balance (GlobalData* globalData);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    GlobalData* const globalData;   // not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings_Balance)
};
