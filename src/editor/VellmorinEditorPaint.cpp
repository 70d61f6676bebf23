// Paint draws the background of the current view on every call, and once per change of view
// (or when asked) applies which children the view shows and in what order. This is the one
// place where the panel, the loading view, the no-device view and the preset page are
// switched on and off.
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
const juce::Colour presetBackground (0xff323e44);
constexpr int keepFacesAsTheyAre = 20;
constexpr int parkedAt = 500;
} // namespace

void VellmorinEditor::paint (juce::Graphics& g)
{
    // The status label's colours are set again on every paint, whatever view is showing, so its
    // white-on-black look holds even when it is hidden.
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::black);

    // A change of view or a refreshVisibility request arms visibilityPending for this one paint
    // only. Example: going from ViewStereo to ViewPresets sets it once; on the next paint
    // lastPaintedView equals viewMode and refreshVisibility is false, so ShowPresetView is not
    // called again.
    if (viewMode != lastPaintedView || refreshVisibility)
    {
        lastPaintedView = viewMode;
        refreshVisibility = false;
        visibilityPending = true;
    }

    // While the pictures load, this branch wins over every viewMode and hides the children on each
    // call, not once per change; the pending flag is still cleared at the end.
    if (imagesLoading)
    {
        PaintLoadingBranch (g);
        PaintSpinnerPlaceholder (g);
    }
    else if (viewMode == ViewStart)
        g.fillAll (juce::Colours::white);   // an opaque window leaves no stale pixels behind
    else if (viewMode == ViewLoading)
    {
        // The page is filled before the children are switched: changing visibility draws nothing
        // itself, it only schedules child repaints.
        g.fillAll (juce::Colours::white);
        if (visibilityPending)
            ApplyLoadingView();
        PaintSpinnerPlaceholder (g);
    }
    else if (viewMode == ViewStereo)
    {
        // Visibility is applied once per change, but the plate is drawn on every paint because
        // this is the only background this view has.
        if (visibilityPending)
            ApplyStereoView();
        DrawFrontPlates (g, false);
    }
    else if (viewMode == ViewDualMono)
    {
        if (visibilityPending)
            ApplyDualMonoView();
        // Called on every paint in this view, so a program change reorders the strips behind the
        // frames without waiting for a view change.
        PlaceProgramStrips();
        DrawFrontPlates (g, true);
    }
    else if (viewMode == ViewNoDevice)
    {
        // The four navigation buttons are hidden below on every paint, not only on the first one,
        // so a button shown later elsewhere cannot stay visible in this view.
        if (visibilityPending)
            ApplyNoDeviceView();
        g.fillAll (juce::Colours::white);
        for (auto* button : { &dualMonoButton, &presetsButton, &stereoButton, &homeButton })
            button->setVisible (false);
        // The view shows after the first pictures only; its face takes the spinner's square.
        const auto square = loadingSpinner->getBounds();
        // Without pictures the view is a plain white page with the address fields; the face is
        // drawn into the spinner's bounds even though ApplyNoDeviceView hides the spinner.
        if (panelPictures != nullptr)
            ScaledPictures::draw (g, panelPictures->noDevice, square.getX(), square.getY(), square.getWidth(), square.getHeight());
    }
    else if (viewMode == ViewPresets)
    {
        // Once per change, like the other views: bringing the page and its button to the
        // front repaints the window, so doing it on every paint asked for the next paint.
        if (visibilityPending)
            ShowPresetView();
        // The preset page's own background is filled behind the preset component that
        // ShowPresetView brought to the front.
        g.fillAll (presetBackground);
    }

    // Cleared whichever branch ran, so each Apply step runs at most once per change of view.
    visibilityPending = false;
}

// The plate spans the scaled base size at the origin; with both rows a second copy is drawn
// directly below it, so for a scaled height h the lower plate covers y from h to 2h.
void VellmorinEditor::DrawFrontPlates (juce::Graphics& g, bool bothRows)
{
    if (panelPictures == nullptr)
        return;
    const int width = Scaled (baseWidth), height = Scaled (baseHeight);
    ScaledPictures::draw (g, panelPictures->frontPlate, 0, 0, width, height);
    if (bothRows)
        ScaledPictures::draw (g, panelPictures->frontPlate, 0, height, width, height);
}

// The spinner's empty track, until its frames arrive from the picture loader.
void VellmorinEditor::PaintSpinnerPlaceholder (juce::Graphics& g) const
{
    // Once the loader has given the spinner frames, it draws itself and the placeholder ring is
    // skipped.
    if (loadingSpinner->getNumFrames() > 0)
        return;
    // The ring of the spinner's frames: its radius and width in a frame 300 pixels wide.
    constexpr float radiusPart = 78.0f / 300.0f, widthPart = 11.0f / 300.0f;
    const auto area = loadingSpinner->getBounds().toFloat();
    const auto side = area.getWidth();
    g.setColour (juce::Colour (0xffe4e5e7));
    // Example: a spinner 150 pixels wide gets a ring of radius 150 × 78/300 = 39, so a 78 by 78
    // ellipse centred in its bounds, stroked 5.5 pixels wide.
    g.drawEllipse (area.withSizeKeepingCentre (2.0f * radiusPart * side, 2.0f * radiusPart * side), widthPart * side);
}

//==============================================================================
void VellmorinEditor::PaintLoadingBranch (juce::Graphics& g)
{
    // Every group of children is hidden and only the spinner and the status label stay, whatever
    // view is set.
    g.fillAll (juce::Colours::white);
    presetMain->setVisible (false);
    for (juce::Component* c : { (juce::Component*) &dualMonoButton, (juce::Component*) &presetsButton, (juce::Component*) &homeButton,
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
}

void VellmorinEditor::ApplyLoadingView()
{
    presetMain->setVisible (false);
    for (juce::Component* c : { (juce::Component*) &dualMonoButton, (juce::Component*) &presetsButton, (juce::Component*) &homeButton,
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
    // Unlike PaintLoadingBranch, the status label is left as it is and the address and
    // hardware-address digits are hidden.
    SetAddressLabelsVisible (false);
    loadingSpinner->setVisible (true);
}

// The strips are placed twice: once before the knobs and faces change, and again after
// ShowPanelControls has moved the meter behind the current strip, so the strips end up behind
// their frames.
void VellmorinEditor::ApplyStereoView()
{
    PlaceProgramStrips();
    statusLabel.setVisible (false);
    HideSettingsControls();
    presetMain->setVisible (false);

    // TestStatusFace also chooses between the needles and the address digits; a Mode other than 11
    // hides the status label again.
    if (! TestStatusFace (false))
        statusLabel.setVisible (false);

    dualMonoButton.setVisible (true);
    presetsButton.setVisible (true);
    ShowFaces (false);
    ShowPanelControls();
    PlaceProgramStrips();
    SetPanelVisible (true);
    // Sent to the back last, after ShowFaces and the strips have been reordered, so the plate
    // stays behind all of them.
    frontPlate.toBack();
}

void VellmorinEditor::ApplyDualMonoView()
{
    // Every knob from index 0 to KnobModeR is shown; the meter and auto-gain knobs are then hidden
    // by name.
    SetKnobsVisible (0, KnobModeR, true);
    if (auto* meter = KnobAt (KnobMeterL))
        meter->setVisible (false);
    if (auto* autoGain = KnobAt (KnobAutoGain))
        autoGain->setVisible (false);
    statusLabel.setVisible (false);
    HideSettingsControls();
    presetMain->setVisible (false);

    // The result is not used here; in dual mono the status page also moves the meter to the parked
    // position.
    TestStatusFace (true);
    infoLabel.setVisible (false);
    ShowFaces (true);
    ShowPanelControls();
    PlaceProgramStrips();
    SetPanelVisible (true);

    // The lower needle starts at rest: the timer turns it on its next tick.
    globalData->SetKnobValue (KnobModeR, 0.0f);
}

void VellmorinEditor::ApplyNoDeviceView()
{
    // Every panel group is hidden first; then only the four address fields, the first OK button
    // and the third message text are shown.
    presetMain->setVisible (false);
    SetNeedlesVisible (false, false);
    infoLabel.setVisible (false);
    SetAddressLabelsVisible (false);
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

//==============================================================================
// The strip of the current program, just behind the frame of its row; only a program the
// unit has (1 to 11) shows one.
void VellmorinEditor::PlaceProgramStrips()
{
    // Strips are numbered from 1 to stripCount. Example: program 3 in stereo shows only the top
    // strip 3 behind frameTop, while in dual mono bottom strip 3 also shows, behind frameBottom;
    // program 0 shows none.
    const int program = globalData->GetProgramNumber();
    const bool dualMono = globalData->GetDualMono();
    for (int k = 1; k <= stripCount; ++k)
    {
        auto& top = *programDisplayTop[(size_t) k];
        auto& bottom = *programDisplayBottom[(size_t) k];
        top.setVisible (k == program);
        if (k == program)
            top.toBehind (&frameTop);
        bottom.setVisible (k == program && dualMono);
        if (k == program && dualMono)
            bottom.toBehind (&frameBottom);
    }

    // The LEDs sit on the strip's lamp windows: a lit one stays in front of it.
    for (int place = 0; place < 4; ++place)
        for (const bool danger : { false, true })
            if (auto& led = GetClipLed (place, danger); led.isVisible())
                led.toBehind (place < 2 ? &frameTop : &frameBottom);
}

// Mode position 11 shows the unit's network page: the status face with the address digits
// in place of a meter face. Returns whether it shows.
bool VellmorinEditor::TestStatusFace (bool dualMono)
{
    // Either knob may be missing: with no Mode knob the status page never shows, and with no meter
    // knob the meter steps are skipped.
    auto* mode = KnobAt (KnobMode);
    auto* meter = KnobAt (KnobMeterL);
    // The Mode value is compared exactly with 11.0, so only that exact knob position counts as the
    // status page.
    const bool statusPage = mode != nullptr && mode->getValue() == 11.0;

    if (statusPage)
    {
        // Only on entering the page is the face saved and replaced. Example: face 4 is saved and
        // DBackId becomes statusFaceNumber; when Mode leaves 11, the branch below restores 4.
        if (! statusFaceShown)
        {
            globalData->SetSavedDBackId (globalData->GetDBackId());
            globalData->SetDBackId (statusFaceNumber);
            statusFaceShown = true;
            // Only in dual mono is the meter moved to the scaled parked position, keeping its
            // configured width and height.
            if (dualMono && meter != nullptr)
                meter->setBounds (Scaled (parkedAt), Scaled (parkedAt), Scaled (globalSettings->GetControlW (KnobMeterL)),
                                  Scaled (globalSettings->GetControlH (KnobMeterL)));
        }
        SetNeedlesVisible (false, false);
        for (int i = 0; i < (int) ipDigitLabels.size(); ++i)
            ipDigitLabels[(size_t) i]->setText (juce::String::fromUTF8 (globalData->GetIpOctet (i).c_str()), juce::dontSendNotification);
        SetAddressLabelsVisible (true);
        return true;
    }

    // The top needle always shows off the status page; the bottom one shows only in dual mono.
    SetNeedlesVisible (true, dualMono);
    if (statusFaceShown)
    {
        globalData->SetDBackId (globalData->GetSavedDBackId());
        statusFaceShown = false;
        // On leaving the page the meter is brought to the front again and a resize is requested
        // through the shared data.
        if (meter != nullptr)
            meter->toFront (true);
        globalData->SetResizeRequest (true);
    }
    const int program = globalData->GetProgramNumber();
    // Program numbers outside 1 to stripCount have no strip, so the meter keeps its place in the
    // order.
    if (meter != nullptr && program >= 1 && program <= stripCount)
        meter->toBehind (programDisplayTop[(size_t) program].get());
    SetAddressLabelsVisible (false);
    return false;
}

void VellmorinEditor::ShowFaces (bool lowerToBack)
{
    // Only the face whose number equals DBackId is shown in both rows; with lowerToBack set, only
    // the lower row's face is sent to the back.
    const int face = globalData->GetDBackId();
    if (face == keepFacesAsTheyAre)
        return;

    for (int k = 1; k <= faceCount; ++k)
    {
        auto& top = *meterFacesTop[(size_t) k];
        auto& bottom = *meterFacesBottom[(size_t) k];
        top.setVisible (k == face);
        bottom.setVisible (k == face);
        if (k != face)
            continue;
        if (! lowerToBack)
            top.toBack();
        bottom.toBack();
    }
    // The plate is sent to the back after the faces, so it stays below them.
    frontPlate.toBack();
}

void VellmorinEditor::ShowPanelControls()
{
    // Every knob from index 0 to KnobMixL is shown, the address entry and the spinner are hidden,
    // and both bypass buttons appear.
    SetKnobsVisible (0, KnobMixL, true);
    SetEntryVisible (false);
    loadingSpinner->setVisible (false);
    for (int row = 0; row < 2; ++row)
        owner.GetBypassButton (row)->setVisible (true);

    if (auto* meter = KnobAt (KnobMeterL))
    {
        meter->setVisible (true);
        const int program = globalData->GetProgramNumber();
        if (program >= 1 && program <= stripCount)
            meter->toBehind (programDisplayTop[(size_t) program].get());
    }
}

void VellmorinEditor::ShowPresetView()
{
    SetStripsVisible (false);
    SetClipLedsVisible (false);
    statusLabel.setVisible (false);
    // The home button is moved to its place on the preset page, then brought to the front again
    // after presetMain so that the page does not cover it.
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
    SetAddressLabelsVisible (false);
    infoLabel.setVisible (false);
    for (int row = 0; row < 2; ++row)
        owner.GetBypassButton (row)->setVisible (false);
    // Overwrite LEDs up to KnobMeterL are hidden here, while ApplyNoDeviceView hides them only up
    // to KnobMixL.
    for (int i = 0; i <= KnobMeterL; ++i)
        overwriteLeds[(size_t) i]->setVisible (false);
    SetPanelVisible (false);
    SetFacesVisible (false);
    for (auto& label : messageLabels)
        label->setVisible (false);
    SetKnobsVisible (0, KnobModeR, false);
}

// Despite its name, this shows the presets button; only the home button and the zero-preset
// controls are hidden.
void VellmorinEditor::HideSettingsControls()
{
    presetsButton.setVisible (true);
    homeButton.setVisible (false);
    zeroPresetToggle.setVisible (false);
    zeroPresetLabel.setVisible (false);
}

//==============================================================================
// The panel's picture layers. The plate goes with the frames: the white pages of the loading
// and no-device views, and the preset page, show no empty panel behind them.
void VellmorinEditor::SetPanelVisible (bool visible)
{
    frameTop.setVisible (visible);
    frameBottom.setVisible (visible);
    frontPlate.setVisible (visible);
}

void VellmorinEditor::SetAddressLabelsVisible (bool visible)
{
    for (auto& label : ipDigitLabels)
        label->setVisible (visible);
    for (auto& label : macDigitLabels)
        label->setVisible (visible);
}

void VellmorinEditor::SetNeedlesVisible (bool top, bool bottom)
{
    needleTop.setVisible (top);
    needleShadowTop.setVisible (top);
    needleBottom.setVisible (bottom);
    needleShadowBottom.setVisible (bottom);
}

// Hidden LEDs count as off, so the timer lights a clip that is still on again.
void VellmorinEditor::SetClipLedsVisible (bool visible)
{
    for (int place = 0; place < 4; ++place)
        for (const bool danger : { false, true })
            GetClipLed (place, danger).setVisible (visible);
    if (! visible)
    {
        // The lit flags of both layouts are cleared together, whichever layout was showing.
        stereoLedsLit.fill (false);
        dualMonoLedsLit.fill (false);
    }
}

void VellmorinEditor::SetFacesVisible (bool visible)
{
    for (int k = 1; k <= faceCount; ++k)
    {
        meterFacesTop[(size_t) k]->setVisible (visible);
        meterFacesBottom[(size_t) k]->setVisible (visible);
    }
}

void VellmorinEditor::SetStripsVisible (bool visible)
{
    for (int k = 1; k <= stripCount; ++k)
    {
        programDisplayTop[(size_t) k]->setVisible (visible);
        programDisplayBottom[(size_t) k]->setVisible (visible);
    }
}

void VellmorinEditor::SetKnobsVisible (int first, int last, bool visible)
{
    // The range is inclusive at both ends, and indices that KnobAt does not resolve are skipped.
    for (int i = first; i <= last; ++i)
        if (auto* knob = KnobAt (i))
            knob->setVisible (visible);
}

// Used both to show and to hide the whole address entry, both OK buttons and every message text
// included.
void VellmorinEditor::SetEntryVisible (bool visible)
{
    for (auto& field : ipEditors)
        field->setVisible (visible);
    for (auto& label : messageLabels)
        label->setVisible (visible);
    for (auto& button : okButtons)
        button->setVisible (visible);
}
