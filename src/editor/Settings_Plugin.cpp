/*
 * Builds a preferences page with two horizontal sliders, each flanked by end labels, and a toggle,
 * and writes every change into the shared GlobalData. The constructor makes the children through
 * two local helpers, then loads their current values. The size slider is loaded with an
 * asynchronous notification, so sliderValueChanged later stores it and raises a resize request;
 * the resolution slider and the toggle are loaded silently. Both listener callbacks stop acting
 * once GlobalData reports the exit flag.
 */
#include "Settings_Plugin.h"

#include "SettingsLabel.h"

#include "core/GlobalData.h"

#include <cmath>

namespace
{
// The page only points at the group; the returned pointer owns it, so the caller must keep it
// alive while the page shows it.
std::unique_ptr<juce::GroupComponent> makeGroup (juce::Component& page, const juce::String& text)
{
    auto group = std::make_unique<juce::GroupComponent> ("new group", text);
    page.addAndMakeVisible (group.get());
    group->setTextLabelPosition (juce::Justification::centred);
    return group;
}

// With the text box hidden, the value shows only as the thumb's position between the two end
// labels.
std::unique_ptr<juce::Slider> makeSlider (juce::Component& page, juce::Slider::Listener& listener, double low,
                                          double high, double step)
{
    auto slider = std::make_unique<juce::Slider> ("new slider");
    page.addAndMakeVisible (slider.get());
    slider->setRange (low, high, step);
    slider->setSliderStyle (juce::Slider::LinearHorizontal);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    slider->addListener (&listener);
    return slider;
}
}   // namespace

Settings_Plugin::Settings_Plugin (GlobalData* data) : globalData (data)
{
    sizeGroup = makeGroup (*this, "Plugin size");
    // A step of 0 makes the size continuous, so a drag can store a value such as 2.37 as it is.
    sizeSlider = makeSlider (*this, *this, 0.0, largestSize, 0.0);
    bigLabel = makeSettingsLabel (*this, "big\n");
    smallLabel = makeSettingsLabel (*this, "small\n");

    resolutionGroup = makeGroup (*this, "Poti resolution");
    // Whole steps from 1 to 1000; the "high" label sits at the left end, beside the value 1.
    resolutionSlider = makeSlider (*this, *this, finestResolution, coarsestResolution, 1.0);
    highLabel = makeSettingsLabel (*this, "high\n");
    lowLabel = makeSettingsLabel (*this, "low\n");

    zeroPresetToggle = std::make_unique<juce::ToggleButton> ("Ignore emptpy presets (ProTools)");
    addAndMakeVisible (zeroPresetToggle.get());
    zeroPresetToggle->addListener (this);
    zeroPresetToggle->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffffffff));
    zeroPresetToggle->setLookAndFeel (&lookAndFeel);
    setLookAndFeel (&lookAndFeel);

    // Runs last because it touches every child made above.
    ShowStoredValues();
}

// The look goes before the children, and the children before the look they point at.
Settings_Plugin::~Settings_Plugin()
{
    setLookAndFeel (nullptr);
    zeroPresetToggle->setLookAndFeel (nullptr);
    zeroPresetToggle->removeListener (this);
    sizeSlider->removeListener (this);
    resolutionSlider->removeListener (this);

    sizeGroup.reset();
    sizeSlider.reset();
    highLabel.reset();
    bigLabel.reset();
    smallLabel.reset();
    lowLabel.reset();
    resolutionGroup.reset();
    resolutionSlider.reset();
    zeroPresetToggle.reset();
}

// The size comes as if moved, so opening the window stores it once more. The resolution is
// only shown: it is what the knobs use now, and showing it must not send anything. A value
// a settings file made unreadable is not shown.
void Settings_Plugin::ShowStoredValues()
{
    // Set without notification so that loading the value does not call buttonClicked and write it
    // straight back.
    zeroPresetToggle->setToggleState (globalData->GetZeroPreset(), juce::dontSendNotification);

    const auto resolution = (double) globalData->GetKnobResolution();
    // A finite value outside the range is clamped by the slider: a stored 2000 shows as 1000.
    if (std::isfinite (resolution))
        resolutionSlider->setValue (resolution, juce::dontSendNotification);

    // A stored size of 7 is shown as 5, and the queued notification then stores 5.
    const auto size = (double) globalData->GetGuiSize();
    if (std::isfinite (size))
        sizeSlider->setValue (size, juce::sendNotificationAsync);
}

void Settings_Plugin::paint (juce::Graphics& g)
{
    // The colour comes from the page's own LookAndFeel_V4, set in the constructor.
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void Settings_Plugin::resized()
{
    // Fixed pixel positions that do not follow the GUI size the page sets.
    sizeGroup->setBounds (25, 10, 350, 60);
    sizeSlider->setBounds (90, 30, 220, 24);
    smallLabel->setBounds (40, 30, 45, 24);
    bigLabel->setBounds (320, 30, 47, 24);
    resolutionGroup->setBounds (25, 80, 350, 60);
    resolutionSlider->setBounds (90, 104, 220, 24);
    highLabel->setBounds (40, 103, 47, 24);
    lowLabel->setBounds (320, 103, 47, 24);
    zeroPresetToggle->setBounds (80, 150, 250, 24);
}

// A window left open after its instance closed changes nothing and writes no file.
void Settings_Plugin::buttonClicked (juce::Button* button)
{
    // Clicks from any other button are ignored.
    if (button != zeroPresetToggle.get() || globalData->GetPleaseExit())
        return;

    globalData->SetZeroPreset (zeroPresetToggle->getToggleState());
}

void Settings_Plugin::sliderValueChanged (juce::Slider* slider)
{
    // This also drops the notification that ShowStoredValues queued if the exit flag is set before
    // it arrives.
    if (globalData->GetPleaseExit())
        return;

    if (slider == sizeSlider.get())
    {
        globalData->SetSize ((float) sizeSlider->getValue());
        // Only raises a request; the window resizes when its timer reads it.
        globalData->SetResizeRequest (true);
    }
    else if (slider == resolutionSlider.get())
    {
        globalData->SetKnobResolution ((float) resolutionSlider->getValue());
        // Tells the window to apply the new resolution to its knobs.
        globalData->SetKnobResolutionChanged (true);
    }
}
