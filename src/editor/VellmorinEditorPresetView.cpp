// The preset page: it covers the whole window, with only the Home button in front of it.
#include "VellmorinEditor.h"

#include "core/KnobIndex.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/PresetMain.h"
#include "ui/Knob.h"
#include "ui/MyImageButton.h"

namespace
{
const juce::Colour presetPageBackground (0xff323e44);
}   // namespace

// With the page, the switch to ignore a host's preset 0 as a session loads; no view shows it.
void VellmorinEditor::CreatePresetView()
{
    presetMain = std::make_unique<PresetMain> (globalSettings, globalData);
    addAndMakeVisible (*presetMain);

    addAndMakeVisible (zeroPresetToggle);
    zeroPresetToggle.addListener (this);
    zeroPresetLabel.setText ("Ignore zero Preset from ProTools when a session loads\n", juce::dontSendNotification);
    addAndMakeVisible (zeroPresetLabel);
    zeroPresetLabel.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    zeroPresetLabel.setJustificationType (juce::Justification::centredLeft);
    zeroPresetLabel.setEditable (false, false, false);
}

void VellmorinEditor::PlacePresetView()
{
    presetMain->setScale (GuiSize());
    presetMain->setBounds (getLocalBounds());

    zeroPresetToggle.setBounds (ScaledRect (424, 144, 24, 24));
    zeroPresetLabel.setBounds (ScaledRect (452, 140, 224, 48));
    if (zeroPresetLabel.getFont().getHeight() != 14.0f)
        zeroPresetLabel.setFont (juce::Font (14.0f));
}

// Once per change, like the other views: bringing the page and its button to the front
// repaints the window, so doing it on every paint asked for the next paint.
void VellmorinEditor::PaintPresetView (juce::Graphics& g)
{
    if (visibilityPending)
        ShowPresetView();
    g.fillAll (presetPageBackground);
}

void VellmorinEditor::ShowPresetView()
{
    SetStripsVisible (false);
    SetClipLedsVisible (false);
    statusLabel.setVisible (false);
    homeButton.setBounds (ScaledRect (743, 7, 50, 15));
    homeButton.toFront (false);
    dualMonoButton.setVisible (false);
    stereoButton.setVisible (false);
    SetNeedlesVisible (false, false);
    presetsButton.setVisible (false);
    homeButton.setVisible (true);
    for (auto& field : ipEditors)
        field->setVisible (false);
    presetMain->setVisible (true);
    presetMain->toFront (false);
    homeButton.toFront (false);
    zeroPresetLabel.setVisible (false);
    zeroPresetToggle.setVisible (false);
    SetAddressDigitsVisible (false);
    infoLabel.setVisible (false);
    for (int row = 0; row < 2; ++row)
        owner.GetBypassButton (row)->setVisible (false);
    for (int i = 0; i <= KnobMeterL; ++i)
        overwriteLeds[(size_t) i]->setVisible (false);
    SetPanelVisible (false);
    SetFacesVisible (false);
    for (auto& label : messageLabels)
        label->setVisible (false);
    SetKnobsVisible (0, KnobModeR, false);
}
