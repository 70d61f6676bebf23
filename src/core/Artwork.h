#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <optional>

// The one table of the embedded pictures. Every picture is decoded from the binary data
// compiled into the plug-in; nothing is read from disk. Filmstrips stack square frames from
// top to bottom, so their frame count is height / width (frameCount).
namespace Artwork
{
// The meter faces and the program strips are numbered without gaps, so that face k and
// strip k can be found by arithmetic (meterFace, programStrip).
enum class Id
{
    bypassLampLit,
    bypassLampUnlit,
    frontPlate,     // one row of the panel, 1600 x 437
    frameOverlay,   // drawn over plate and meter, clear over the meter window, 1600 x 438
    meterFace1,
    meterFace2,
    meterFace3,
    meterFace4,
    meterFace5,
    meterFace6,
    meterFace7,
    meterFace8,
    meterFace9,
    meterFace10,
    meterFace11,
    meterFace12,
    meterFace13,
    meterFace14,
    meterFace15,
    meterFace16,
    meterFace17,
    meterFace18,
    meterFace19,
    meterFace20,
    meterFace21,
    statusFace,   // face 22: the network page with windows for the address digits
    programStrip1,
    programStrip2,
    programStrip3,
    programStrip4,
    programStrip5,
    programStrip6,
    programStrip7,
    programStrip8,
    programStrip9,
    programStrip10,
    programStrip11,
    knobStrip,       // 180 frames of the pots
    modeKnobStrip,   // 12 frames, one per Mode position
    loadSpinner,     // 150 frames
    inputClipWarning,
    inputClipDanger,
    outputClipWarning,
    outputClipDanger,
    noDevice,
    presetPageBackground,   // JPEG
    makerLogo,              // white on clear
    folderIcon,             // 96 x 96
    // Smaller renditions of the big filmstrips, named by the side of their frames: the
    // window draws the pots and the Mode switch at 66 pixels at the default GUI size and
    // 120 at size 1, the spinner at 165 at the default size (stripAtFrameSide).
    knobStrip66,
    knobStrip120,
    modeKnobStrip66,
    modeKnobStrip120,
    loadSpinner165
};

constexpr int idCount = (int) Id::loadSpinner165 + 1;
constexpr int meterFaceCount = 21;
constexpr int programStripCount = 11;

// Face 1 to 21, and 22 for the status face; nothing for any other number.
std::optional<Id> meterFace (int number);
// Strip 1 to 11; nothing for any other number.
std::optional<Id> programStrip (int number);

// The embedded picture of a full-size filmstrip (knobStrip, modeKnobStrip, loadSpinner)
// whose frames are side x side pixels: the strip itself or one of its renditions, each
// with the strip's frame count; nothing when none has frames of that side.
std::optional<Id> stripAtFrameSide (Id strip, int side);

struct Entry
{
    const char* data;
    int size;
};

Entry getEntry (Id id);

// Decodes a block of picture bytes (PNG or JPEG, found from the data). A block of 4 bytes
// or fewer, or one no decoder accepts, gives an empty image. Any thread.
juce::Image decode (const void* data, std::size_t size);

// A new image of its own on every call. Any thread.
juce::Image load (Id id);

// The same image to every caller in the process, decoded on the first request: meant for
// the small pictures every instance shows at their own size (the bypass lamps, the folder
// icon). The pictures a window draws at its GUI size are decoded and reduced per size by
// the window's picture loader instead, so that no full-size strip stays in memory. The
// images are held by a JUCE singleton that is deleted at JUCE's shutdown, i.e. when the last
// plug-in instance of the module has gone. We keep our own table rather than using
// juce::ImageCache, because that cache decodes twice when two threads ask at the same time
// and drops an image a few seconds after its last user lets go, so the next editor would
// decode it again. Callers share pixels: they must not draw into the image. Any thread;
// the first call for a picture blocks while it is decoded.
juce::Image loadShared (Id id);

// Frames of a filmstrip: height / width, 0 for an empty image.
int frameCount (const juce::Image& strip);
}   // namespace Artwork
