// The panel following the unit on every tick of the timer: the values that arrived for the
// knobs, the needles, the clip and moved-by-hand LEDs and the knobs' resolution; and the knob
// moves the engineer makes, reported to the host.
#include "VellmorinEditor.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "core/PanelGeometry.h"
#include "core/ProductConstants.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/Knob.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double degreesPerRadian = 57.29577951308232;
}   // namespace

// Knobs 0 to 7 report their moves to the host; the Mode knob also moves the lower row's in
// the dual-mono layout.
void VellmorinEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* knob = dynamic_cast<Knob*> (slider);
    if (knob == nullptr)
        return;

    const int index = knob->getIndex();
    const auto value = (float) knob->getValue();
    if (index == KnobMode)
    {
        if (globalData->GetDualMono())
            if (auto* modeRight = KnobAt (KnobModeR))
                modeRight->setValue (value, juce::sendNotificationAsync);
        globalData->SetProgramChanged (true);
        refreshVisibility = true;
    }

    owner.ReportKnobToHost (index, value);
}

// The lower row's Mode knob drives the upper one in the dual-mono layout.
void VellmorinEditor::FollowLowerModeKnob()
{
    auto* modeRight = KnobAt (KnobModeR);
    if (modeRight == nullptr)
        return;

    const auto m = (float) modeRight->getValue();
    if (m != lastModeValue)
    {
        if (auto* mode = KnobAt (KnobMode))
            mode->setValue (m, juce::sendNotificationAsync);
        lastModeValue = m;
    }
}

//==============================================================================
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
    const bool statusFaceUp = mode != nullptr && mode->getValue() == KnobTable::statusMode;

    CatchUpReleasedKnobs();
    for (int i = 0; i <= KnobModeR; ++i)
    {
        if (! globalData->CheckKnobChanged (i))
            continue;

        if (i == KnobMeterR)
        {
            const float vu = globalData->GetKnobValue (KnobMeterR);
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

//==============================================================================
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
    const auto below = (float) PanelGeometry::needlePivotBelow;
    const float pivotY = (float) bounds.getY() + (float) bounds.getHeight() + below * s + below;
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
