#pragma once

#include "DeviceDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The about window: the maker's logo, the plug-in's version, the serial number of the
// instance's unit, a link to the maker's web site and "Close". It lives on its own, not in the
// plug-in window: closing the plug-in window leaves it open, every "About" opens another one,
// and "Close" or the title bar's close button deletes only this one. Kept with
// WindowKeeper::Keep, it closes with its instance. Its texts are taken once, when it opens.
// Message thread only.
class AboutUs : public juce::DocumentWindow, private juce::Button::Listener
{
public:
    // Without an instance the link always opens; with one, it opens nothing once the instance
    // has closed.
    AboutUs (const juce::String& title, juce::Colour background, const juce::String& serial,
             const juce::String& version, DeviceDialogs::Instance instance = {});
    ~AboutUs() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void closeButtonPressed() override;

    const juce::String& GetVersionText() const noexcept { return versionText; }
    const juce::String& GetSerialText() const noexcept { return serialText; }
    juce::TextButton& GetCloseButton() noexcept { return *closeButton; }
    juce::HyperlinkButton& GetLinkButton() noexcept { return *linkButton; }

    // The maker's web site as the link shows it (without scheme), and what it opens.
    static const juce::String makerSite;
    static juce::String MakerSiteTarget();

    static constexpr int width = 300, height = 300;

private:
    class MakerLink;

    void buttonClicked (juce::Button* button) override;
    void DeleteSelf();

    const DeviceDialogs::Instance instance;
    const juce::String versionText, serialText;

    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::HyperlinkButton> linkButton;
    juce::Image logoImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutUs)
};
