#pragma once

#include "core/PanelGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Where things sit on one row of the front panel, in the editor's base units (800 by 219):
// the places are the window's own (PanelGeometry), turned into the generator's floats; the
// plate's legends and scales are drawn around them. What only the pictures need (legends,
// the meter's opening, angles) is here alone.
namespace PanelLayout
{
struct KnobPlace
{
    float x, y;   // top left of the 60 by 60 knob rectangle
    const char* name;
    const char* lowEnd;    // legend at the minimum end of the scale, nullptr for the number 0
    const char* highEnd;   // legend at the maximum end, nullptr for the number 10
};

inline constexpr juce::Point<float> cornerOf (PanelGeometry::Place place)
{
    return { (float) place.x, (float) place.y };
}

inline juce::Rectangle<float> areaOf (PanelGeometry::Place place)
{
    return { (float) place.x, (float) place.y, (float) place.w, (float) place.h };
}

inline constexpr KnobPlace pot (int slot, const char* name, const char* lowEnd, const char* highEnd)
{
    return { (float) PanelGeometry::knobs[slot].x, (float) PanelGeometry::knobs[slot].y, name, lowEnd, highEnd };
}

// The seven pots of a row; the Mode switch has its own legends.
inline constexpr KnobPlace pots[] = {
    pot (KnobInputL, "INPUT", nullptr, nullptr),   pot (KnobAttackL, "ATTACK", "FAST", "SLOW"),
    pot (KnobOutputL, "OUTPUT", nullptr, nullptr), pot (KnobThresholdL, "THRESHOLD", nullptr, nullptr),
    pot (KnobReleaseL, "RELEASE", "FAST", "SLOW"), pot (KnobSidechainL, "SIDECHAIN", nullptr, nullptr),
    pot (KnobMixL, "MIX", "DRY", "WET"),
};

inline constexpr float knobSize = (float) PanelGeometry::knobSide;
inline juce::Point<float> knobCentre (float x, float y)
{
    return { x + knobSize * 0.5f, y + knobSize * 0.5f };
}

// The pots turn through 270 degrees, from 7:30 to 4:30; the frames of the strip follow.
inline constexpr float potStartDegrees = -135.0f;
inline constexpr float potEndDegrees = 135.0f;
inline constexpr float potSkirtRadius = 20.0f;   // the knob's own outline inside its 60 by 60 frame

// The Mode switch: 12 detents 25 degrees apart, program 1 to 11 and the network page.
inline constexpr juce::Point<float> modeOrigin = cornerOf (PanelGeometry::knobs[KnobMode]);
inline constexpr int modePositions = 12;
inline constexpr float modeStepDegrees = 25.0f;
inline constexpr float modeStartDegrees = -0.5f * modeStepDegrees * (float) (modePositions - 1);
inline constexpr float modeSkirtRadius = 17.0f;

// The moved-by-hand lamps of the seven pots and the Mode switch (8 by 8 each).
inline constexpr juce::Point<float> handLamps[] = {
    cornerOf (PanelGeometry::handLamps[0]), cornerOf (PanelGeometry::handLamps[1]),
    cornerOf (PanelGeometry::handLamps[2]), cornerOf (PanelGeometry::handLamps[3]),
    cornerOf (PanelGeometry::handLamps[4]), cornerOf (PanelGeometry::handLamps[5]),
    cornerOf (PanelGeometry::handLamps[6]), cornerOf (PanelGeometry::handLamps[7]),
};
inline constexpr float handLampSize = (float) PanelGeometry::handLampSide;

inline constexpr juce::Point<float> bypassOrigin = cornerOf (PanelGeometry::bypass);
inline constexpr float bypassSize = (float) PanelGeometry::bypass.w;

// The meter: the face picture fills faceArea; the frame overlay leaves meterOpening clear.
inline const juce::Rectangle<float> faceArea = areaOf (PanelGeometry::face);
inline const juce::Rectangle<float> meterOpening { 326.0f, 30.0f, 148.0f, 86.0f };
inline constexpr float meterOpeningCorner = 3.0f;

// The needle turns about a point below the face: the needle's component pivots at its
// horizontal centre, PanelGeometry::needlePivotBelow units below its lower edge.
inline constexpr juce::Point<float> needlePivot {
    (float) PanelGeometry::needle.x + (float) PanelGeometry::needle.w * 0.5f,
    (float) (PanelGeometry::needle.y + PanelGeometry::needle.h + PanelGeometry::needlePivotBelow)
};
inline constexpr float needleTipRadius = 93.0f;   // the bar starts 4 units into the component

// The program strip and the clip lamps lie over the lower edge of the face.
inline const juce::Rectangle<float> stripArea = areaOf (PanelGeometry::programStrip);
inline const juce::Rectangle<float> clipInArea = areaOf (PanelGeometry::clipIn);
inline const juce::Rectangle<float> clipOutArea = areaOf (PanelGeometry::clipOut);

// The needle position for a gain reduction of db (0 or less; positive values are gain), as the
// unit reports it: the unit's meter law, then 3.3 degrees per step from the rest position 27
// degrees right of upright, stopped 37 degrees left of upright. Degrees clockwise from upright.
inline float needleDegrees (double db)
{
    auto needle = -14.814815 * (1.0 - std::pow (1.0 + db / 20.0, 6.0) - db / 57.0);
    if (db < -21.0)
        needle += 1.5 * (db + 21.0);
    return juce::jmax (-37.0f, (float) (27.0 + 3.3 * needle));
}

// The program names on the strips, program 1 to 11.
inline constexpr const char* programNames[] = {
    "CLEAN", "GLUE", "OPTO", "VARI-MU", "PUNCH", "SMOOTH", "VOCAL", "DRUMS", "BASS", "MASTER", "LIMIT",
};
}   // namespace PanelLayout
