#pragma once

#include <juce_graphics/juce_graphics.h>

// One function per picture the plug-in embeds; each returns the finished image at the size
// the editor expects. They share nothing but read-only data, so they may run in parallel.
namespace Pictures
{
// The panel of one row and the overlay drawn over its meter (PanelArt.cpp).
juce::Image frontPlate();     // 1600 x 437, opaque
juce::Image frameOverlay();   // 1600 x 438, clear over the meter opening

// The meter (MeterArt.cpp).
constexpr int meterFaceCount = 21;
juce::Image meterFace (int number);   // 1 .. meterFaceCount, 800 x 480
juce::Image statusFace();             // 800 x 480, the network page

// The display band below the meter (DisplayArt.cpp).
constexpr int programCount = 11;
juce::Image programStrip (int number);            // 1 .. programCount, 800 x 77
juce::Image clipLed (bool output, bool danger);   // 72 x 45

// Filmstrips, one square frame under the other (KnobArt.cpp). The generator writes smaller
// renditions of them beside them.
juce::Image potStrip();       // 250 x 45000, 180 frames
juce::Image modeStrip();      // 250 x 3000, 12 frames
juce::Image spinnerStrip();   // 300 x 45000, 150 frames

// Everything else (SmallArt.cpp).
juce::Image bypassLamp (bool lit);   // 236 x 236
juce::Image noDevice();              // 300 x 300
juce::Image makerLogo();             // 230 x 80, white on clear
juce::Image folderIcon();            // 96 x 96, the most the preset page draws it at
juce::Image presetPage();            // 2560 x 1600, opaque (written as JPEG)
}   // namespace Pictures
