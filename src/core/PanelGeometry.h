#pragma once

#include "KnobIndex.h"

// Where the front panel's parts sit, in the window's base units: one row is 800 by 219, and
// the window grows every length by its GUI size. The dual-mono view's lower row is the upper
// row moved rowHeight down. The artwork generator draws the plate's legends, scales, lamps
// and meter around these places, and the window puts its widgets on them: both read this one
// table, so a picture and the widget over it cannot drift apart.
namespace PanelGeometry
{
struct Place
{
    int x, y, w, h;

    constexpr Place movedDown (int by) const { return { x, y + by, w, h }; }
};

constexpr int rowWidth = 800;
constexpr int rowHeight = 219;

// The seven pots and the Mode switch of the upper row, by their control slot (KnobInputL to
// KnobMixL).
constexpr int knobSide = 60;
constexpr Place knobs[] = {
    { 97, 40, knobSide, knobSide },     // KnobInputL
    { 214, 23, knobSide, knobSide },    // KnobAttackL
    { 526, 23, knobSide, knobSide },    // KnobMode
    { 643, 40, knobSide, knobSide },    // KnobOutputL
    { 97, 123, knobSide, knobSide },    // KnobThresholdL
    { 214, 140, knobSide, knobSide },   // KnobReleaseL
    { 528, 140, knobSide, knobSide },   // KnobSidechainL
    { 642, 124, knobSide, knobSide },   // KnobMixL
};
static_assert (sizeof (knobs) / sizeof (knobs[0]) == KnobMixL + 1);

// The moved-by-hand lamps of the same knobs.
constexpr int handLampSide = 8;
constexpr Place handLamps[] = {
    { 140, 100, handLampSide, handLampSide }, { 257, 83, handLampSide, handLampSide },
    { 569, 83, handLampSide, handLampSide },  { 686, 99, handLampSide, handLampSide },
    { 142, 183, handLampSide, handLampSide }, { 258, 199, handLampSide, handLampSide },
    { 575, 199, handLampSide, handLampSide }, { 686, 182, handLampSide, handLampSide },
};
static_assert (sizeof (handLamps) / sizeof (handLamps[0]) == KnobMixL + 1);

constexpr Place bypass { 301, 157, 60, 60 };

// The meter: the face picture, and the knob of the meter slot (KnobMeterL), which draws
// nothing and lies two units higher.
constexpr Place face { 323, 28, 154, 89 };
constexpr Place meterKnob { 323, 26, 154, 89 };

// The needle and its shadow, laid out unturned; the needle turns about a point
// needlePivotBelow units below the component's lower edge, at its horizontal centre.
constexpr Place needle { 396, 40, 3, 80 };
constexpr Place needleShadow { 393, 40, 1, 80 };
constexpr int needlePivotBelow = 17;

// The program strip and the clip lamps lie over the lower edge of the face.
constexpr Place programStrip { 323, 102, 154, 15 };
constexpr Place clipIn { 434, 104, 16, 10 };
constexpr Place clipOut { 455, 104, 16, 10 };
}   // namespace PanelGeometry
