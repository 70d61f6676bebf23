// The loading view: a white page with the spinner while the window waits for its first
// pictures, and again while the unit search runs; the search's outcome takes the window to
// the panel or to the no-device view.
#include "VellmorinEditor.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/PresetMain.h"
#include "ui/Knob.h"
#include "ui/MyImageButton.h"

namespace
{
constexpr int spinnerKnobIndex = 50;
constexpr double spinnerStep = 0.004;
}   // namespace

// The status label shows while the window opens; the info label is never shown.
void VellmorinEditor::CreateLoadingView()
{
    addAndMakeVisible (infoLabel);
    infoLabel.setFont (juce::Font (15.0f));
    infoLabel.setJustificationType (juce::Justification::centredLeft);
    infoLabel.setEditable (false, false, false);
    infoLabel.setVisible (false);

    addAndMakeVisible (statusLabel);
    statusLabel.setFont (juce::Font (15.0f).withTypefaceStyle ("Regular"));
    statusLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setEditable (false, false, false);

    loadingSpinner = std::make_unique<Knob> (spinnerKnobIndex);
    loadingSpinner->setRange (0.0, 1.0);
    loadingSpinner->setValue (0.0, juce::dontSendNotification);
    loadingSpinner->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    loadingSpinner->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*loadingSpinner);
}

void VellmorinEditor::PlaceLoadingView()
{
    loadingSpinner->setBounds (ScaledRect (325, 10, spinnerSide, spinnerSide));
    statusLabel.setBounds (ScaledRect (10, 10, 200, 150));
}

//==============================================================================
// Until the first pictures arrive, every paint hides all but the spinner and the status label.
void VellmorinEditor::PaintOpening (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    presetMain->setVisible (false);
    for (juce::Component* c :
         { (juce::Component*) &dualMonoButton, (juce::Component*) &presetsButton, (juce::Component*) &homeButton,
           (juce::Component*) &zeroPresetToggle, (juce::Component*) &zeroPresetLabel })
        c->setVisible (false);
    loadingSpinner->setVisible (true);
    SetClipLedsVisible (false);
    SetNeedlesVisible (false, false);
    SetFacesVisible (false);
    SetKnobsVisible (0, KnobMeterL, false);
    SetEntryVisible (false);
    SetPanelVisible (false);
    for (int row = 0; row < 2; ++row)
        owner.GetBypassButton (row)->setVisible (false);
    SetStripsVisible (false);
    statusLabel.setVisible (true);

    PaintSpinnerPlaceholder (g);
}

void VellmorinEditor::PaintLoadingView (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    if (visibilityPending)
        ApplyLoadingView();
    PaintSpinnerPlaceholder (g);
}

// The spinner's empty track, until its frames arrive from the picture loader.
void VellmorinEditor::PaintSpinnerPlaceholder (juce::Graphics& g) const
{
    if (loadingSpinner->getNumFrames() > 0)
        return;
    // The ring of the spinner's frames: its radius and width in a frame 300 pixels wide.
    constexpr float radiusPart = 78.0f / 300.0f, widthPart = 11.0f / 300.0f;
    const auto area = loadingSpinner->getBounds().toFloat();
    const auto side = area.getWidth();
    g.setColour (juce::Colour (0xffe4e5e7));
    g.drawEllipse (area.withSizeKeepingCentre (2.0f * radiusPart * side, 2.0f * radiusPart * side), widthPart * side);
}

void VellmorinEditor::ApplyLoadingView()
{
    presetMain->setVisible (false);
    for (juce::Component* c :
         { (juce::Component*) &dualMonoButton, (juce::Component*) &presetsButton, (juce::Component*) &homeButton,
           (juce::Component*) &zeroPresetToggle, (juce::Component*) &zeroPresetLabel })
        c->setVisible (false);
    SetClipLedsVisible (false);
    SetNeedlesVisible (false, false);
    SetFacesVisible (false);
    SetKnobsVisible (0, KnobMeterL, false);
    SetEntryVisible (false);
    SetStripsVisible (false);
    SetPanelVisible (false);
    for (int row = 0; row < 2; ++row)
        owner.GetBypassButton (row)->setVisible (false);
    SetAddressDigitsVisible (false);
    loadingSpinner->setVisible (true);
}

//==============================================================================
void VellmorinEditor::StepSpinner()
{
    if (spinnerPosition >= 1.0f || spinnerPosition < 0.0f)
        spinnerPosition = 0.0f;
    loadingSpinner->setValue (spinnerPosition, juce::sendNotificationAsync);
    spinnerPosition = (float) ((double) spinnerPosition + spinnerStep);
}

void VellmorinEditor::StepLoadingView()
{
    StepSpinner();
    if (globalData->GetDeviceFinderRunning())
        return;

    globalData->SetRepaintRequest (true);
    SetViewMode (globalData->GetDeviceFound() ? ViewStereo : ViewNoDevice);
    refreshVisibility = true;
}
