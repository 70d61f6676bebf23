#include "Settings_Device.h"

#include "SettingsLabel.h"

#include "core/GlobalData.h"

#include <cmath>

Settings_Device::Settings_Device (GlobalData* data) : globalData (data)
{
    setLookAndFeel (&lookAndFeel);

    brightnessGroup = std::make_unique<juce::GroupComponent> ("new group", "Screen brightness");
    addAndMakeVisible (brightnessGroup.get());
    brightnessGroup->setTextLabelPosition (juce::Justification::centred);

    brightnessSlider = std::make_unique<juce::Slider> ("new slider");
    addAndMakeVisible (brightnessSlider.get());
    ShowUnitsBrightness();
    brightnessSlider->setLookAndFeel (&lookAndFeel);
    brightnessSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    brightnessSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    brightnessSlider->addListener (this);

    brightLabel = makeSettingsLabel (*this, "bright\n", &lookAndFeel);
    darkLabel = makeSettingsLabel (*this, "dark\n", &lookAndFeel);
}

// The look goes before the children, and the children before the look they point at.
Settings_Device::~Settings_Device()
{
    setLookAndFeel (nullptr);
    brightnessSlider->setLookAndFeel (nullptr);
    brightLabel->setLookAndFeel (nullptr);
    darkLabel->setLookAndFeel (nullptr);

    brightnessSlider->removeListener (this);
    brightnessGroup.reset();
    brightnessSlider.reset();
    brightLabel.reset();
    darkLabel.reset();
}

// The unit's range arrives with its first status; until then (no unit linked, or a unit that
// reports nothing usable) an empty range would be no range at all, so the slider is left
// without one and cannot be moved. The value comes as if moved, so opening the window sends
// the unit its brightness once more.
void Settings_Device::ShowUnitsBrightness()
{
    const auto minimum = (double) globalData->GetScreenBrightnessMin();
    const auto maximum = (double) globalData->GetScreenBrightnessMax();
    const auto value = (double) globalData->GetScreenBrightness();
    if (! std::isfinite (minimum) || ! std::isfinite (maximum) || ! (minimum < maximum))
    {
        brightnessSlider->setEnabled (false);
        brightnessSlider->setAlpha (0.4f);   // the framework draws a disabled slider as an enabled one
        return;
    }

    brightnessSlider->setRange (minimum, maximum, 1.0);
    if (std::isfinite (value))
        brightnessSlider->setValue (value, juce::sendNotificationAsync);
}

void Settings_Device::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void Settings_Device::resized()
{
    brightnessGroup->setBounds (25, 10, 350, 60);
    brightnessSlider->setBounds (90, 30, 220, 25);
    brightLabel->setBounds (320, 30, 55, 24);
    darkLabel->setBounds (35, 30, 47, 24);
}

// A window left open after its instance closed changes nothing.
void Settings_Device::sliderValueChanged (juce::Slider* slider)
{
    if (slider != brightnessSlider.get() || globalData->GetPleaseExit() || ! brightnessSlider->isEnabled())
        return;

    globalData->SetScreenBrightness ((float) brightnessSlider->getValue());
}
