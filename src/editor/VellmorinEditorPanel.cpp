// The panel, in its two layouts: stereo (one row) and dual mono (two rows, twice as high). Its
// widgets and their layout, what each layout shows, the switch between them, the program
// strips and the meter faces.
#include "VellmorinEditor.h"

#include "ui/ScaledPictures.h"

#include "core/Artwork.h"
#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "core/PanelGeometry.h"
#include "core/ProductConstants.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/PresetMain.h"
#include "ui/Knob.h"
#include "ui/MyImageButton.h"

namespace
{
constexpr int keepFacesAsTheyAre = 20;

// A place of the upper row, or the same place in the lower row.
PanelGeometry::Place inRow (PanelGeometry::Place place, bool lower)
{
    return lower ? place.movedDown (PanelGeometry::rowHeight) : place;
}
}   // namespace

//==============================================================================
void VellmorinEditor::CreateNeedles()
{
    for (auto* needle :
         std::initializer_list<juce::Component*> { &needleTop, &needleBottom, &needleShadowTop, &needleShadowBottom })
        addAndMakeVisible (needle);
}

// The bypass buttons, the meter faces, the program strips, the clip LEDs and the frames, then
// the processor's knobs with their moved-by-hand LEDs in front of them.
void VellmorinEditor::CreatePanel()
{
    for (int row = 0; row < 2; ++row)
        addAndMakeVisible (owner.GetBypassButton (row));
    for (int k = 1; k <= faceCount; ++k)
        addAndMakeVisible (*(meterFacesTop[(size_t) k] = std::make_unique<MeterImages>()));
    for (int k = 1; k <= faceCount; ++k)
        addAndMakeVisible (*(meterFacesBottom[(size_t) k] = std::make_unique<MeterImages>()));
    for (int k = 1; k <= stripCount; ++k)
    {
        addAndMakeVisible (*(programDisplayTop[(size_t) k] = std::make_unique<Modi>()));
        addAndMakeVisible (*(programDisplayBottom[(size_t) k] = std::make_unique<Modi>()));
    }

    // Each row gets pictures of its own.
    const auto led = [] (Artwork::Id id) { return std::make_unique<ImageClippingLed> (Artwork::load (id)); };
    inWarningTop = led (Artwork::Id::inputClipWarning);
    inWarningBottom = led (Artwork::Id::inputClipWarning);
    inDangerTop = led (Artwork::Id::inputClipDanger);
    inDangerBottom = led (Artwork::Id::inputClipDanger);
    outWarningTop = led (Artwork::Id::outputClipWarning);
    outWarningBottom = led (Artwork::Id::outputClipWarning);
    outDangerTop = led (Artwork::Id::outputClipDanger);
    outDangerBottom = led (Artwork::Id::outputClipDanger);
    for (auto* clipLed : { inWarningTop.get(), inWarningBottom.get(), inDangerTop.get(), inDangerBottom.get(),
                           outWarningTop.get(), outWarningBottom.get(), outDangerTop.get(), outDangerBottom.get() })
        addAndMakeVisible (*clipLed);

    addAndMakeVisible (frameTop);
    addAndMakeVisible (frameBottom);
    addAndMakeVisible (frontPlate);

    for (int j = 0; j < globalSettings->GetKnobCount(); ++j)
    {
        if (auto* knob = KnobAt (j))
        {
            addAndMakeVisible (*knob);
            if (j <= KnobMixL)
                knob->addListener (this);
        }
        overwriteLeds[(size_t) j] = std::make_unique<ManuelOverWriteBtn>();
        addChildComponent (*overwriteLeds[(size_t) j]);
    }
}

ImageClippingLed& VellmorinEditor::GetClipLed (int place, bool danger) noexcept
{
    // Places: input upper, output upper, input lower, output lower.
    const std::array<ImageClippingLed*, 8> leds { inWarningTop.get(),     outWarningTop.get(),  inWarningBottom.get(),
                                                  outWarningBottom.get(), inDangerTop.get(),    outDangerTop.get(),
                                                  inDangerBottom.get(),   outDangerBottom.get() };
    return *leds[(size_t) (place + (danger ? 4 : 0))];
}

//==============================================================================
void VellmorinEditor::PlaceKnobs()
{
    const auto& c = *globalSettings;
    if (auto* modeRight = KnobAt (KnobModeR))
    {
        modeRight->setBounds (ScaledRect (c.GetControlX (KnobModeR), c.GetControlY (KnobModeR),
                                          c.GetControlW (KnobModeR), c.GetControlH (KnobModeR)));
        modeRight->setVisible (true);
    }

    for (int i = 0; i <= KnobSwitch22; ++i)
    {
        if (auto* knob = KnobAt (i))
            knob->setBounds (ScaledRect (c.GetControlX (i), c.GetControlY (i), c.GetControlW (i), c.GetControlH (i)));
        if (i < KnobTable::hostParameterCount)
        {
            overwriteLeds[(size_t) i]->setScale (GuiSize());
            overwriteLeds[(size_t) i]->setBounds (
                ScaledRect (c.GetOverwriteX (i), c.GetOverwriteY (i), c.GetOverwriteW (i), c.GetOverwriteH (i)));
        }
    }
}

void VellmorinEditor::PlacePanel()
{
    namespace Geometry = PanelGeometry;
    const float s = GuiSize();
    const auto scaled = [this] (Geometry::Place place) { return ScaledRect (place.x, place.y, place.w, place.h); };
    const Geometry::Place rowArea { 0, 0, Geometry::rowWidth, Geometry::rowHeight };

    for (auto* frame : { &frameTop, &frameBottom, &frontPlate })
        frame->setScale (s);
    frameTop.setBounds (scaled (rowArea));
    frameBottom.setBounds (scaled (inRow (rowArea, true)));

    // The faces' left edge grows by one unit less than its base: where the pictures have
    // always been drawn.
    for (int k = 1; k <= faceCount; ++k)
    {
        for (const bool top : { true, false })
        {
            auto& face = GetMeterFace (top, k);
            face.setScale (s);
            const auto place = scaled (inRow (Geometry::face, ! top));
            face.setBounds (place.withX (ScaledSum (Geometry::face.x, Geometry::face.x - 1)));
        }
    }

    for (auto* needle :
         std::initializer_list<juce::Component*> { &needleTop, &needleShadowTop, &needleBottom, &needleShadowBottom })
        needle->setTransform ({});   // bounds are set unturned; the timer turns them again
    needleTop.setScale (s);
    needleShadowTop.setScale (s);
    needleBottom.setScale (s);
    needleShadowBottom.setScale (s);
    needleTop.setBounds (scaled (Geometry::needle));
    needleShadowTop.setBounds (scaled (Geometry::needleShadow));
    if (viewMode == ViewDualMono)
    {
        // The lower shadow has always been as wide as the needle; the upper one, one unit wide,
        // clips its drawing to that unit.
        auto lowerShadow = inRow (Geometry::needleShadow, true);
        lowerShadow.w = Geometry::needle.w;
        needleBottom.setBounds (scaled (inRow (Geometry::needle, true)));
        needleShadowBottom.setBounds (scaled (lowerShadow));
    }

    for (int k = 1; k <= stripCount; ++k)
    {
        for (const bool top : { true, false })
        {
            auto& strip = GetProgramStrip (top, k);
            strip.setScale (s);
            strip.setBounds (scaled (inRow (Geometry::programStrip, ! top)));
        }
    }

    for (int row = 0; row < 2; ++row)
    {
        auto* bypass = owner.GetBypassButton (row);
        bypass->setBounds (scaled (inRow (Geometry::bypass, row == 1)));
        bypass->toFront (false);
    }

    for (int place = 0; place < 4; ++place)
    {
        const bool lower = place >= 2;
        const auto lamp = place % 2 == 0 ? Geometry::clipIn : Geometry::clipOut;
        for (const bool danger : { false, true })
        {
            auto& led = GetClipLed (place, danger);
            led.setScale (s);
            led.setBounds (scaled (inRow (lamp, lower)));
        }
    }

    frontPlate.setBounds (scaled (rowArea));
    frontPlate.toBack();

    for (int place = 0; place < 4; ++place)
        for (const bool danger : { false, true })
        {
            auto& led = GetClipLed (place, danger);
            led.toFront (false);
            led.toBehind (&frameTop);
        }
}

//==============================================================================
void VellmorinEditor::PaintStereoView (juce::Graphics& g)
{
    if (visibilityPending)
        ApplyStereoView();
    DrawFrontPlates (g, false);
}

void VellmorinEditor::PaintDualMonoView (juce::Graphics& g)
{
    if (visibilityPending)
        ApplyDualMonoView();
    PlaceProgramStrips();
    DrawFrontPlates (g, true);
}

void VellmorinEditor::DrawFrontPlates (juce::Graphics& g, bool bothRows)
{
    if (panelPictures == nullptr)
        return;
    const int width = Scaled (baseWidth), height = Scaled (baseHeight);
    ScaledPictures::draw (g, panelPictures->frontPlate, 0, 0, width, height);
    if (bothRows)
        ScaledPictures::draw (g, panelPictures->frontPlate, 0, height, width, height);
}

void VellmorinEditor::ApplyStereoView()
{
    PlaceProgramStrips();
    statusLabel.setVisible (false);
    HideSettingsControls();
    presetMain->setVisible (false);

    if (! TestStatusFace (false))
        statusLabel.setVisible (false);

    dualMonoButton.setVisible (true);
    presetsButton.setVisible (true);
    ShowFaces (false);
    ShowPanelControls();
    PlaceProgramStrips();
    SetPanelVisible (true);
    frontPlate.toBack();
}

void VellmorinEditor::ApplyDualMonoView()
{
    SetKnobsVisible (0, KnobModeR, true);
    if (auto* meter = KnobAt (KnobMeterL))
        meter->setVisible (false);
    if (auto* autoGain = KnobAt (KnobAutoGain))
        autoGain->setVisible (false);
    statusLabel.setVisible (false);
    HideSettingsControls();
    presetMain->setVisible (false);

    TestStatusFace (true);
    infoLabel.setVisible (false);
    ShowFaces (true);
    ShowPanelControls();
    PlaceProgramStrips();
    SetPanelVisible (true);

    // The lower needle starts at rest: the timer turns it on its next tick.
    globalData->SetKnobValue (KnobModeR, 0.0f);
}

void VellmorinEditor::ShowFaces (bool lowerToBack)
{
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
    frontPlate.toBack();
}

void VellmorinEditor::ShowPanelControls()
{
    SetKnobsVisible (0, KnobMixL, true);
    SetEntryVisible (false);
    loadingSpinner->setVisible (false);
    for (int row = 0; row < 2; ++row)
        owner.GetBypassButton (row)->setVisible (true);

    if (auto* meter = KnobAt (KnobMeterL))
    {
        meter->setVisible (true);
        PutMeterKnobBehindStrip();
    }
}

// The meter knob, which draws nothing, lies behind the strip of the current program.
void VellmorinEditor::PutMeterKnobBehindStrip()
{
    auto* meter = KnobAt (KnobMeterL);
    const int program = globalData->GetProgramNumber();
    if (meter != nullptr && program >= 1 && program <= stripCount)
        meter->toBehind (programDisplayTop[(size_t) program].get());
}

void VellmorinEditor::HideSettingsControls()
{
    presetsButton.setVisible (true);
    homeButton.setVisible (false);
    zeroPresetToggle.setVisible (false);
    zeroPresetLabel.setVisible (false);
}

//==============================================================================
// Each layout comes from the other with the same program: the lower row takes the upper
// row's Mode as the dual-mono layout opens, and from then on each row's Mode follows the
// other's (FollowLowerModeKnob, sliderValueChanged).
void VellmorinEditor::SwitchToDualMono()
{
    globalData->SetDualMono();
    if (viewMode != ViewDualMono)
        if (auto* modeRight = KnobAt (KnobModeR))
            if (auto* mode = KnobAt (KnobMode))
                modeRight->setValue (mode->getValue(), juce::sendNotificationAsync);
    SetViewMode (ViewDualMono);
    resized();
    repaint();
}

void VellmorinEditor::SwitchToStereo()
{
    SetViewMode (ViewStereo);
    globalData->ClearDualMono();
    resized();
    repaint();
}

// The unit, the host or a restored session asks for a layout through the shared state.
void VellmorinEditor::StepStereoView()
{
    if (globalData->CheckShowDualMonoView() || globalData->GetDualMono())
    {
        SwitchToDualMono();
        return;
    }

    if (globalData->CheckShowStereoView())
        SwitchToStereo();

    dualMonoButton.setVisible (true);
    stereoButton.setVisible (false);
    ShowDeviceMac();
    ApplyKnobResolution();
    SendDBackId();
    StereoKnobPass();
}

void VellmorinEditor::StepDualMonoView()
{
    ShowDeviceMac();
    ApplyKnobResolution();
    SendDBackId();
    dualMonoButton.setVisible (false);
    stereoButton.setVisible (true);

    if (globalData->CheckShowDualMonoView())
        SwitchToDualMono();

    if (globalData->CheckShowStereoView())
    {
        SwitchToStereo();
        return;
    }

    FollowLowerModeKnob();
    DualMonoKnobPass();
}

//==============================================================================
// Only a program the unit has (1 to 11) shows a strip; the lower row's shows in dual mono.
void VellmorinEditor::ShowProgramStrip (int program, bool dualMono)
{
    for (int k = 1; k <= stripCount; ++k)
    {
        programDisplayTop[(size_t) k]->setVisible (k == program);
        programDisplayBottom[(size_t) k]->setVisible (k == program && dualMono);
    }
}

// A program change shown at once, in every view but the preset page: the panel places its
// strip again when it comes back. A Mode turned by hand on the unit raises the change on
// every status.
void VellmorinEditor::ShowChangedProgramStrip()
{
    if (! globalData->CheckProgramChanged() || viewMode == ViewPresets)
        return;
    ShowProgramStrip (globalData->GetProgramNumber(), globalData->GetDualMono());
}

// The strip of the current program, just behind the frame of its row.
void VellmorinEditor::PlaceProgramStrips()
{
    const int program = globalData->GetProgramNumber();
    const bool dualMono = globalData->GetDualMono();
    ShowProgramStrip (program, dualMono);
    if (program >= 1 && program <= stripCount)
    {
        programDisplayTop[(size_t) program]->toBehind (&frameTop);
        if (dualMono)
            programDisplayBottom[(size_t) program]->toBehind (&frameBottom);
    }

    // The LEDs sit on the strip's lamp windows: a lit one stays in front of it.
    for (int place = 0; place < 4; ++place)
        for (const bool danger : { false, true })
            if (auto& led = GetClipLed (place, danger); led.isVisible())
                led.toBehind (place < 2 ? &frameTop : &frameBottom);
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
    for (int i = first; i <= last; ++i)
        if (auto* knob = KnobAt (i))
            knob->setVisible (visible);
}
