#pragma once

#include "core/Artwork.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

// The window's pictures at one GUI size, each at the pixel size the window draws it: decoded
// from the embedded artwork (from a filmstrip's rendition when one has frames of that size),
// reduced or enlarged, and the full-size pixels let go at once. A window at the default size
// so holds a few megabytes where the full-size pictures took 155, and paints without
// resampling. Built on the picture loader's thread; never changed once built, so any thread
// may read them.
namespace WindowPictures
{
// Where the window draws its pictures, in pixels, at one GUI size.
struct Sizes
{
    juce::Point<int> panel;   // the front plate and the frame overlay of one row
    juce::Point<int> face;    // a meter face
    juce::Point<int> programStrip;
    juce::Point<int> presetBackground;
    int knobSide = 0;   // a frame of the pots and of the Mode switch
    int spinnerSide = 0;

    bool operator== (const Sizes& other) const noexcept;
    bool operator!= (const Sizes& other) const noexcept { return ! operator== (other); }
};

// Everything the panel shows: the stereo and dual-mono views.
struct Panel
{
    Sizes sizes;
    juce::Image frontPlate, frame, knob, modeKnob;
    juce::Image noDevice;                                         // the no-device view's face, in the spinner's square
    std::array<juce::Image, Artwork::meterFaceCount + 2> faces;   // 1 to 22, 22 the status face
    std::array<juce::Image, Artwork::programStripCount + 1> programStrips;   // 1 to 11

    std::size_t bytes() const;
};

// The loading view's spinner, 150 frames.
struct Spinner
{
    int side = 0;
    juce::Image strip;

    std::size_t bytes() const;
};

// The preset page's background.
struct PresetBackground
{
    juce::Point<int> size;
    juce::Image picture;

    std::size_t bytes() const;
};

// Asked between pictures: true when the result is not wanted any more (the window closed
// or wants another size), and the build ends early with nothing.
using StopCheck = std::function<bool()>;

std::shared_ptr<const Panel> buildPanel (const Sizes& sizes, const StopCheck& stop);
std::shared_ptr<const Spinner> buildSpinner (int side, const StopCheck& stop);
std::shared_ptr<const PresetBackground> buildPresetBackground (juce::Point<int> size, const StopCheck& stop);

// The bytes of an image's pixels.
std::size_t bytesOf (const juce::Image& image);
}   // namespace WindowPictures
