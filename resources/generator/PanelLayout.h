#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Where things sit on one row of the front panel, in the editor's base units (800 by 219).
// The knob rectangles are the editor's own control rectangles; the plate's legends and scales
// are drawn around them, so the two must agree.
namespace PanelLayout
{
struct KnobPlace
{
    float x, y;            // top left of the 60 by 60 knob rectangle
    const char* name;
    const char* lowEnd;    // legend at the minimum end of the scale, nullptr for the number 0
    const char* highEnd;   // legend at the maximum end, nullptr for the number 10
};

// The seven pots of a row; the Mode switch has its own legends.
inline constexpr KnobPlace pots[] = {
    { 97.0f, 40.0f, "INPUT", nullptr, nullptr },
    { 214.0f, 23.0f, "ATTACK", "FAST", "SLOW" },
    { 643.0f, 40.0f, "OUTPUT", nullptr, nullptr },
    { 97.0f, 123.0f, "THRESHOLD", nullptr, nullptr },
    { 214.0f, 140.0f, "RELEASE", "FAST", "SLOW" },
    { 528.0f, 140.0f, "SIDECHAIN", nullptr, nullptr },
    { 642.0f, 124.0f, "MIX", "DRY", "WET" },
};

inline constexpr float knobSize = 60.0f;
inline juce::Point<float> knobCentre (float x, float y) { return { x + knobSize * 0.5f, y + knobSize * 0.5f }; }

// The pots turn through 270 degrees, from 7:30 to 4:30; the frames of the strip follow.
inline constexpr float potStartDegrees = -135.0f;
inline constexpr float potEndDegrees = 135.0f;
inline constexpr float potSkirtRadius = 20.0f; // the knob's own outline inside its 60 by 60 frame

// The Mode switch: 12 detents 25 degrees apart, program 1 to 11 and the network page.
inline constexpr juce::Point<float> modeOrigin { 526.0f, 23.0f };
inline constexpr int modePositions = 12;
inline constexpr float modeStepDegrees = 25.0f;
inline constexpr float modeStartDegrees = -0.5f * modeStepDegrees * (float) (modePositions - 1);
inline constexpr float modeSkirtRadius = 17.0f;

// The moved-by-hand lamps of the seven pots and the Mode switch (8 by 8 each).
inline constexpr juce::Point<float> handLamps[] = {
    { 140.0f, 100.0f }, { 257.0f, 83.0f }, { 569.0f, 83.0f }, { 686.0f, 99.0f },
    { 142.0f, 183.0f }, { 258.0f, 199.0f }, { 575.0f, 199.0f }, { 686.0f, 182.0f },
};
inline constexpr float handLampSize = 8.0f;

inline constexpr juce::Point<float> bypassOrigin { 301.0f, 157.0f };
inline constexpr float bypassSize = 60.0f;

// The meter: the face picture fills faceArea; the frame overlay leaves meterOpening clear.
inline const juce::Rectangle<float> faceArea { 323.0f, 28.0f, 154.0f, 89.0f };
inline const juce::Rectangle<float> meterOpening { 326.0f, 30.0f, 148.0f, 86.0f };
inline constexpr float meterOpeningCorner = 3.0f;

// The needle turns about a point below the face: the component at (396, 40, 3, 80) pivots at
// its horizontal centre and 17 units below its lower edge.
inline constexpr juce::Point<float> needlePivot { 397.5f, 137.0f };
inline constexpr float needleTipRadius = 93.0f; // the bar starts 4 units into the component

// The program strip and the clip lamps lie over the lower edge of the face.
inline const juce::Rectangle<float> stripArea { 323.0f, 102.0f, 154.0f, 15.0f };
inline const juce::Rectangle<float> clipInArea { 434.0f, 104.0f, 16.0f, 10.0f };
inline const juce::Rectangle<float> clipOutArea { 455.0f, 104.0f, 16.0f, 10.0f };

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
} // namespace PanelLayout
