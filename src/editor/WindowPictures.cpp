#include "WindowPictures.h"

#include "core/Resampling.h"

namespace
{
juce::Image windowPictureAt (Artwork::Id id, juce::Point<int> size)
{
    return Resampling::picture (Artwork::load (id), size.x, size.y);
}

// A strip enlarged as a whole would take several times its full size (the pots at GUI size 5
// would take 93 MB): drawn larger than its frames, a strip stays as it is, and the window
// enlarges the few frames it shows as it draws them.
juce::Image windowStripAt (Artwork::Id strip, int side)
{
    if (const auto rendition = Artwork::stripAtFrameSide (strip, side))
        return Artwork::load (*rendition);

    const auto full = Artwork::load (strip);
    if (side >= full.getWidth())
        return full;
    return Resampling::strip (full, Artwork::frameCount (full), side);
}

// The faces and the program strips, after the plate, the frame and the knobs; false when
// stopped on the way.
bool buildWindowDisplays (WindowPictures::Panel& panel, const WindowPictures::StopCheck& stop)
{
    for (int number = 1; number < (int) panel.faces.size(); ++number)
    {
        if (stop())
            return false;
        panel.faces[(size_t) number] = windowPictureAt (*Artwork::meterFace (number), panel.sizes.face);
    }
    for (int number = 1; number < (int) panel.programStrips.size(); ++number)
    {
        if (stop())
            return false;
        panel.programStrips[(size_t) number] =
            windowPictureAt (*Artwork::programStrip (number), panel.sizes.programStrip);
    }
    return true;
}
}   // namespace

bool WindowPictures::Sizes::operator== (const Sizes& other) const noexcept
{
    return panel == other.panel && face == other.face && programStrip == other.programStrip
           && presetBackground == other.presetBackground && knobSide == other.knobSide
           && spinnerSide == other.spinnerSide;
}

std::size_t WindowPictures::bytesOf (const juce::Image& image)
{
    if (! image.isValid())
        return 0;
    const std::size_t perPixel = image.isARGB() ? 4 : image.isRGB() ? 3 : 1;
    return (std::size_t) image.getWidth() * (std::size_t) image.getHeight() * perPixel;
}

std::size_t WindowPictures::Panel::bytes() const
{
    std::size_t total =
        bytesOf (frontPlate) + bytesOf (frame) + bytesOf (knob) + bytesOf (modeKnob) + bytesOf (noDevice);
    for (const auto& face : faces)
        total += bytesOf (face);
    for (const auto& strip : programStrips)
        total += bytesOf (strip);
    return total;
}

std::size_t WindowPictures::Spinner::bytes() const
{
    return bytesOf (strip);
}

std::size_t WindowPictures::PresetBackground::bytes() const
{
    return bytesOf (picture);
}

// The parts the panel needs first come first, so that a window closed at once stops early.
std::shared_ptr<const WindowPictures::Panel> WindowPictures::buildPanel (const Sizes& sizes, const StopCheck& stop)
{
    auto panel = std::make_shared<Panel>();
    panel->sizes = sizes;
    const std::function<void()> steps[] = {
        [&] { panel->frontPlate = windowPictureAt (Artwork::Id::frontPlate, sizes.panel); },
        [&] { panel->frame = windowPictureAt (Artwork::Id::frameOverlay, sizes.panel); },
        [&] { panel->knob = windowStripAt (Artwork::Id::knobStrip, sizes.knobSide); },
        [&] { panel->modeKnob = windowStripAt (Artwork::Id::modeKnobStrip, sizes.knobSide); },
        [&] {
            panel->noDevice = windowPictureAt (Artwork::Id::noDevice, { sizes.spinnerSide, sizes.spinnerSide });
        },
    };
    for (const auto& step : steps)
    {
        if (stop())
            return nullptr;
        step();
    }
    if (! buildWindowDisplays (*panel, stop))
        return nullptr;
    return panel;
}

std::shared_ptr<const WindowPictures::Spinner> WindowPictures::buildSpinner (int side, const StopCheck& stop)
{
    if (stop())
        return nullptr;
    auto spinner = std::make_shared<Spinner>();
    spinner->side = side;
    spinner->strip = windowStripAt (Artwork::Id::loadSpinner, side);
    return spinner;
}

// Drawn larger than it is (above GUI size 1) the background stays as it is: enlarged whole it
// would take up to 110 MB, and the page draws it stretched.
std::shared_ptr<const WindowPictures::PresetBackground> WindowPictures::buildPresetBackground (juce::Point<int> size,
                                                                                               const StopCheck& stop)
{
    if (stop())
        return nullptr;
    auto background = std::make_shared<PresetBackground>();
    background->size = size;
    const auto full = Artwork::load (Artwork::Id::presetPageBackground);
    const bool reduced = size.x <= full.getWidth() && size.y <= full.getHeight();
    background->picture = reduced ? Resampling::picture (full, size.x, size.y) : full;
    return background;
}
