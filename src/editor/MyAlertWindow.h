#pragma once

#include "DeviceDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

// The one-unit question: the search found one unit with the product's name but another serial
// number. "Ok" links that unit to the instance, "Cancel" gives up; either, and the title bar's
// close button, deletes the window. It lives on its own, not in the plug-in window, so closing
// the plug-in window leaves it open; it closes with its instance. Message thread only.
class MyAlertWindow : public juce::DocumentWindow, private juce::Button::Listener
{
public:
    // The unit offered: the first answer of the discovery, taken when the question opens (a
    // later discovery may have replaced it by the time the engineer answers).
    struct OfferedUnit
    {
        std::string address, name;
    };

    MyAlertWindow (const juce::String& title, juce::Colour background, DeviceDialogs::Instance instance,
                   OfferedUnit offered, const juce::String& message);
    ~MyAlertWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void closeButtonPressed() override;

    juce::TextButton& GetOkButton() noexcept { return *okButton; }
    juce::TextButton& GetCancelButton() noexcept { return *cancelButton; }
    juce::Label& GetMessageLabel() noexcept { return *messageLabel; }

    static constexpr int width = 300, height = 160;

private:
    void buttonClicked (juce::Button* button) override;
    void Accept();
    void GiveUp();
    void DeleteSelf (int lineBefore, int lineAfter);

    const DeviceDialogs::Instance instance;
    const OfferedUnit offered;

    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<juce::TextButton> okButton, cancelButton;
    std::unique_ptr<juce::Label> messageLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyAlertWindow)
};
