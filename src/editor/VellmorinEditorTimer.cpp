// The editor's one polling loop, on the message thread: it takes the requests that the
// processor and the device link leave in GlobalData, switches the views and mirrors the unit
// live (knobs, needles, LEDs, program strips).
#include "VellmorinEditor.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "core/ProductConstants.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/Knob.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double spinnerStep = 0.004;
constexpr float statusModeValue = 11.0f;
constexpr double degreesPerRadian = 57.29577951308232;
} // namespace

void VellmorinEditor::timerCallback()
{
    if (imagesLoading)
    {
        StepSpinner();
        WantPictures();
        return;
    }

    if (globalData->CheckRepaintRequest())
        repaint();

    if (globalData->CheckFpsChanged())
        startTimer (std::max (1, globalData->GetFrameInterval()));

    if (globalData->CheckResizeRequest())
        resized();

    OpenRequestedDialogs();

    // The device link lost the unit while this window showed the panel.
    if (globalData->CheckShowNoDeviceView())
        SetViewMode (ViewNoDevice);

    SendDBackId();
    ShowProgramStrips();

    switch (viewMode)
    {
        case ViewLoading:  StepLoadingView(); break;
        case ViewNoDevice: StepNoDeviceView(); break;
        case ViewStereo:   StepStereoView(); break;
        case ViewDualMono: StepDualMonoView(); break;
        default: break;
    }

    // After the view has changed, so that the loading view never shows without its spinner.
    WantPictures();
}

void VellmorinEditor::StepSpinner()
{
    if (spinnerPosition >= 1.0f || spinnerPosition < 0.0f)
        spinnerPosition = 0.0f;
    loadingSpinner->setValue (spinnerPosition, juce::sendNotificationAsync);
    spinnerPosition = (float) ((double) spinnerPosition + spinnerStep);
}

// Only a program the unit has (1 to 11) shows a strip; any other Mode value shows none.
void VellmorinEditor::ShowProgramStrips()
{
    if (! globalData->CheckProgramChanged())
        return;

    // The preset page shows none; the panel places its strip again when it comes back. A Mode
    // turned by hand on the unit raises the change on every status.
    if (viewMode == ViewPresets)
        return;

    const int program = globalData->GetProgramNumber();
    for (int k = 1; k <= stripCount; ++k)
    {
        if (k == program)
        {
            programDisplayTop[(size_t) k]->setVisible (true);
            if (globalData->GetDualMono())
                programDisplayBottom[(size_t) k]->setVisible (true);
        }
        else
        {
            programDisplayTop[(size_t) k]->setVisible (false);
            programDisplayBottom[(size_t) k]->setVisible (false);
        }
    }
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
    {
        globalData->SetDualMono();
        SetViewMode (ViewDualMono);
        resized();
        repaint();
    }

    if (globalData->CheckShowStereoView())
    {
        SwitchToStereo();
        return;
    }

    // The lower row's Mode knob drives the upper one in this layout.
    if (auto* modeRight = KnobAt (KnobModeR))
    {
        const auto m = (float) modeRight->getValue();
        if (m != lastModeValue)
        {
            if (auto* mode = KnobAt (KnobMode))
                mode->setValue (m, juce::sendNotificationAsync);
            lastModeValue = m;
        }
    }

    DualMonoKnobPass();
}

void VellmorinEditor::SwitchToDualMono()
{
    globalData->SetDualMono();
    refreshVisibility = true;
    if (auto* modeRight = KnobAt (KnobModeR))
        if (auto* mode = KnobAt (KnobMode))
            modeRight->setValue (mode->getValue(), juce::sendNotificationAsync);
    SetViewMode (ViewDualMono);
    resized();
    repaint();
}

void VellmorinEditor::SwitchToStereo()
{
    globalData->SetRepaintRequest (true);
    SetViewMode (ViewStereo);
    globalData->ClearDualMono();
    resized();
    repaint();
}

// A knob that the user drags keeps its place; the value is taken all the same.
void VellmorinEditor::ApplyReceivedValue (int index)
{
    auto* knob = KnobAt (index);
    if (knob == nullptr)
        return;

    if (knob->isDragging())
        valueHeldBack[(size_t) index] = true;
    else
        knob->setValue (globalData->GetKnobValue (index), juce::dontSendNotification);
}

// A value that came while the user held the knob is shown once it is let go: the host's later
// automation may arrive before the release does, and would otherwise never be shown.
void VellmorinEditor::CatchUpReleasedKnobs()
{
    for (size_t i = 0; i < valueHeldBack.size(); ++i)
    {
        auto* knob = KnobAt ((int) i);
        if (! valueHeldBack[i] || (knob != nullptr && knob->isDragging()))
            continue;

        valueHeldBack[i] = false;
        ApplyReceivedValue ((int) i);
    }
}

void VellmorinEditor::StereoKnobPass()
{
    CatchUpReleasedKnobs();
    for (int i = 0; i <= KnobAutoGain; ++i)
    {
        const bool changed = globalData->CheckKnobChanged (i);
        if (i == KnobMeterL)
            ApplyReceivedValue (i);
        else if (changed)
            ApplyReceivedValue (i);
    }

    const float vu = globalData->GetKnobValue (KnobMeterL);
    TurnNeedle (needleTop, vu);
    TurnNeedle (needleShadowTop, vu);
    ShowOverwriteLeds (KnobAutoGain + 1);
    SwitchClipLeds (false);
}

void VellmorinEditor::DualMonoKnobPass()
{
    const auto* mode = KnobAt (KnobMode);
    const bool statusFaceUp = mode != nullptr && (float) mode->getValue() == statusModeValue;

    CatchUpReleasedKnobs();
    for (int i = 0; i <= KnobModeR; ++i)
    {
        if (! globalData->CheckKnobChanged (i))
            continue;

        if (i == KnobModeR)
        {
            const float vu = globalData->GetKnobValue (KnobModeR);
            TurnNeedle (needleBottom, vu);
            TurnNeedle (needleShadowBottom, vu);
            continue;
        }

        auto* knob = KnobAt (i);
        if (knob == nullptr)
            continue;
        if (knob->isDragging())
        {
            valueHeldBack[(size_t) i] = true;
            continue;
        }

        ApplyReceivedValue (i);
        if (i == KnobMeterL && ! statusFaceUp)
        {
            const float vu = globalData->GetKnobValue (KnobMeterL);
            TurnNeedle (needleTop, vu);
            TurnNeedle (needleShadowTop, vu);
        }
    }

    ShowOverwriteLeds (KnobAutoGain + 1);
    SwitchClipLeds (true);
}

void VellmorinEditor::ShowOverwriteLeds (int count)
{
    for (int i = 0; i < count && i < (int) overwriteLeds.size(); ++i)
        overwriteLeds[(size_t) i]->setVisible (globalData->GetManualOverwrite (i));
}

// The needle turns about a pivot below the meter window: upright is 360 degrees, the stops
// lie at 323 (left) and 387 (right).
void VellmorinEditor::TurnNeedle (juce::Component& needle, float vuValue) const
{
    const auto angle = std::max (323.0f, (float) (387.0 + 3.3 * (double) vuValue));
    const auto radians = (float) ((double) angle / degreesPerRadian);
    const float s = GuiSize();
    const auto bounds = needle.getBounds();
    const float pivotX = (float) bounds.getX() + (float) bounds.getWidth() * 0.5f;
    const float pivotY = (float) bounds.getY() + (float) bounds.getHeight() + 17.0f * s + 17.0f;
    needle.setTransform (juce::AffineTransform::rotation (radians, pivotX, pivotY));
}

// Each place takes two bits of the clip value: 1 warning, 2 clip, 0 and 3 nothing.
void VellmorinEditor::SwitchClipLeds (bool dualMono)
{
    const int bits = (int) globalData->GetKnobValue (KnobClipLeds);

    struct Place
    {
        int place, shift;
    };
    static constexpr Place stereoPlaces[] { { 0, 2 }, { 1, 6 } };
    static constexpr Place dualMonoPlaces[] { { 0, 0 }, { 1, 4 }, { 2, 2 }, { 3, 6 } };

    const auto switchPlace = [&] (const Place& p, bool* lit)
    {
        const int field = (bits >> p.shift) & 3;
        for (const bool danger : { true, false })
        {
            const bool on = field == (danger ? 2 : 1);
            bool& remembered = lit[danger ? 0 : 1];
            if (on == remembered)
                continue;
            auto& led = GetClipLed (p.place, danger);
            led.setVisible (on);
            remembered = on;
            if (on)
                led.toBehind (p.place < 2 ? &frameTop : &frameBottom);
        }
    };

    if (dualMono)
    {
        for (size_t i = 0; i < std::size (dualMonoPlaces); ++i)
            switchPlace (dualMonoPlaces[i], &dualMonoLedsLit[i * 2]);
    }
    else
    {
        for (size_t i = 0; i < std::size (stereoPlaces); ++i)
            switchPlace (stereoPlaces[i], &stereoLedsLit[i * 2]);
    }
}

void VellmorinEditor::ApplyKnobResolution()
{
    if (! globalData->CheckKnobResolutionChanged())
        return;

    // A stored resolution below zero would make the knobs' step negative.
    const double step = std::max (0.0, (double) globalData->GetKnobResolution() / 10000.0);
    for (int i = 0; i < globalSettings->GetKnobCount(); ++i)
        if (i != KnobMode && i != KnobModeR)
            if (auto* knob = KnobAt (i))
                knob->setRange (0.0, 1.0, step);
}
