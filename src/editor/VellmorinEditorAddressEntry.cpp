// The no-device view: no unit answered, and the engineer may type the unit's address. Its
// texts, the four fields of the address and the "OK" button on a white page with the
// no-device face; a unit that answers after all takes the window back to the panel.
#include "VellmorinEditor.h"

#include "ui/ScaledPictures.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "core/ProductConstants.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/PresetMain.h"
#include "ui/Knob.h"
#include "ui/MyImageButton.h"

namespace
{
void styleAddressField (juce::TextEditor& field)
{
    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setScrollbarsShown (true);
    field.setCaretVisible (true);
    field.setPopupMenuEnabled (true);
    field.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40000000));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    field.setColour (juce::TextEditor::shadowColourId, juce::Colour (0x38000000));
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    field.setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
    field.setInputRestrictions (3, "0123456789");
}
}   // namespace

// The view's texts (one per situation; the view shows the third), the address fields and two
// "OK" buttons, of which only the first is ever shown.
void VellmorinEditor::CreateAddressEntry()
{
    for (size_t j = 0; j < messageLabels.size(); ++j)
    {
        auto& label = messageLabels[j];
        label = std::make_unique<juce::Label> (
            "new label", juce::String::fromUTF8 (globalSettings->GetMessageText ((int) j).c_str()));
        addAndMakeVisible (*label);
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colours::black);
    }

    for (auto& field : ipEditors)
    {
        field = std::make_unique<juce::TextEditor> ("IPAdresse");
        addAndMakeVisible (*field);
        styleAddressField (*field);
    }

    for (size_t j = 0; j < okButtons.size(); ++j)
    {
        auto& button = okButtons[j];
        button = std::make_unique<juce::TextButton> (
            juce::String::fromUTF8 (globalSettings->GetButtonName ((int) j).c_str()));
        button->setButtonText ("OK");
        button->setLookAndFeel (&okLookAndFeel);
        addAndMakeVisible (*button);
        button->addListener (this);
    }
}

void VellmorinEditor::PlaceAddressEntry()
{
    const auto& c = *globalSettings;
    for (int i = 0; i < (int) messageLabels.size(); ++i)
        messageLabels[(size_t) i]->setBounds (
            ScaledRect (c.GetMessageX (i), c.GetMessageY (i), c.GetMessageW (i), c.GetMessageH (i)));

    for (int i = 0; i < (int) ipEditors.size(); ++i)
    {
        auto& field = *ipEditors[(size_t) i];
        field.setBounds (ScaledRect (c.GetIpEditorX (i), c.GetIpEditorY (i), c.GetIpEditorW (i), c.GetIpEditorH (i)));
        field.setFont (juce::Font (14.0f));
        field.setText (field.getText(), false);   // the new font applies to the text already there
        field.repaint();
    }

    for (int i = 0; i < (int) okButtons.size(); ++i)
        okButtons[(size_t) i]->setBounds (
            ScaledRect (c.GetOkButtonX (i), c.GetOkButtonY (i), c.GetOkButtonW (i), c.GetOkButtonH (i)));
}

void VellmorinEditor::SetEntryVisible (bool visible)
{
    for (auto& field : ipEditors)
        field->setVisible (visible);
    for (auto& label : messageLabels)
        label->setVisible (visible);
    for (auto& button : okButtons)
        button->setVisible (visible);
}

//==============================================================================
void VellmorinEditor::PaintNoDeviceView (juce::Graphics& g)
{
    if (visibilityPending)
        ApplyNoDeviceView();
    g.fillAll (juce::Colours::white);
    for (auto* button : { &dualMonoButton, &presetsButton, &stereoButton, &homeButton })
        button->setVisible (false);
    // The view shows after the first pictures only; its face takes the spinner's square.
    const auto square = loadingSpinner->getBounds();
    if (panelPictures != nullptr)
        ScaledPictures::draw (g, panelPictures->noDevice, square.getX(), square.getY(), square.getWidth(),
                              square.getHeight());
}

void VellmorinEditor::ApplyNoDeviceView()
{
    presetMain->setVisible (false);
    SetNeedlesVisible (false, false);
    infoLabel.setVisible (false);
    SetAddressDigitsVisible (false);
    statusLabel.setVisible (false);
    SetFacesVisible (false);
    SetPanelVisible (false);
    owner.GetBypassButton (0)->setVisible (false);
    for (int i = 0; i <= KnobMixL; ++i)
        overwriteLeds[(size_t) i]->setVisible (false);
    SetKnobsVisible (0, KnobMeterL, false);
    SetStripsVisible (false);
    okButtons[1]->setVisible (false);
    loadingSpinner->setVisible (false);
    SetClipLedsVisible (false);

    for (auto& field : ipEditors)
        field->setVisible (true);
    okButtons[0]->setVisible (true);
    for (size_t i = 0; i < messageLabels.size(); ++i)
        messageLabels[i]->setVisible (i == 2);
}

// A unit linked by a dialog's answer, or a lost unit that answers again, takes the window
// back to the panel.
void VellmorinEditor::StepNoDeviceView()
{
    if (globalData->GetDeviceFinderRunning() || ! globalData->GetDeviceFound())
        return;

    globalData->SetRepaintRequest (true);
    SetViewMode (ViewStereo);
    refreshVisibility = true;
}

// "OK": a complete address is stored and searched for; an incomplete one asks for the units
// again (the master searches, a slave asks the master).
void VellmorinEditor::ConfirmAddress()
{
    juce::StringArray octets;
    for (auto& field : ipEditors)
        octets.add (field->getText());

    const bool complete = ! octets.contains ({});
    if (complete)
    {
        globalData->SetDeviceIp (octets.joinIntoString (".").toStdString());
        SetViewMode (ViewStart);
    }
    owner.SearchAgain (complete);
    SetViewMode (ViewLoading);
    resized();
    repaint();
}
