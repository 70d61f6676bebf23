#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"
#include "ui/Knob.h"
#include "ui/MyImageButton.h"
#include "ui/ScaledPictures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int frameSize = 4;

// Every frame is filled with its own colour: the red channel holds the frame number.
juce::Colour colourOfFrame (int frame)
{
    return juce::Colour ((juce::uint8) frame, (juce::uint8) (255 - frame), (juce::uint8) 7);
}

juce::Image filmstrip (int frames)
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * frames, true);
    juce::Graphics g (strip);
    for (int frame = 0; frame < frames; ++frame)
    {
        g.setColour (colourOfFrame (frame));
        g.fillRect (0, frame * frameSize, frameSize, frameSize);
    }
    return strip;
}

juce::Image filled (juce::Colour colour, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// What the component draws, on a transparent canvas of its size.
juce::Image painted (juce::Component& component)
{
    juce::Image canvas (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (canvas);
    component.paint (g);
    return canvas;
}

juce::Colour centreOf (const juce::Image& image)
{
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// The frame a painted knob shows, or -1 when its picture is none of the frames.
int shownFrame (Knob& knob, int frames)
{
    const auto colour = centreOf (painted (knob));
    for (int frame = 0; frame < frames; ++frame)
        if (colour == colourOfFrame (frame))
            return frame;
    return -1;
}
}   // namespace

TEST (Knob, ShowsTheFrameOfItsValue)
{
    struct Case
    {
        int frames;
        double minimum, maximum, interval;
        double value;
        int frame;
    };
    const Case cases[] = {
        { 180, 0.0, 1.0, 0.01, 0.0, 0 },    { 180, 0.0, 1.0, 0.01, 0.01, 1 },  { 180, 0.0, 1.0, 0.01, 0.5, 89 },
        { 180, 0.0, 1.0, 0.01, 0.99, 177 }, { 180, 0.0, 1.0, 0.01, 1.0, 179 }, { 150, -1.0, 1.0, 0.0, 0.0, 74 },
        { 1, 0.0, 1.0, 0.0, 1.0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames, value " + juce::String (c.value));
        Knob knob (0);
        knob.setRange (c.minimum, c.maximum, c.interval);
        knob.setValue (c.value, juce::dontSendNotification);
        knob.setFilmstrip (filmstrip (c.frames), c.frames);
        knob.setSize (frameSize, frameSize);
        EXPECT_EQ (knob.getNumFrames(), c.frames);
        EXPECT_EQ (shownFrame (knob, c.frames), c.frame);
    }

    Knob mode (KnobMode);
    mode.setRange (0.0, 11.0, 1.0);
    mode.setFilmstrip (filmstrip (12), 12);
    mode.setSize (frameSize, frameSize);
    for (int step = 0; step <= 11; ++step)
    {
        mode.setValue (step, juce::dontSendNotification);
        EXPECT_EQ (shownFrame (mode, 12), step) << "Mode " << step;
    }
}

TEST (Knob, WithoutAUsableFilmstripDrawsNothing)
{
    struct Case
    {
        const char* name;
        juce::Image image;
        int frames;
    };
    const Case cases[] = {
        { "no image", juce::Image(), 180 },
        { "zero frames", filmstrip (12), 0 },
        { "negative frame count", filmstrip (12), -3 },
        { "frames less than a pixel high", filmstrip (1), 180 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Knob knob (0);
        knob.setRange (0.0, 1.0, 0.01);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setFilmstrip (c.image, c.frames);
        knob.setSize (frameSize, frameSize);
        EXPECT_EQ (knob.getNumFrames(), 0);
        EXPECT_TRUE (isBlank (painted (knob)));
    }

    Knob fresh (0);
    fresh.setSize (frameSize, frameSize);
    EXPECT_TRUE (isBlank (painted (fresh)));
}

TEST (Knob, ARangeWithoutWidthShowsTheFirstFrame)
{
    Knob knob (0);
    knob.setRange (0.5, 0.5, 0.0);
    knob.setValue (0.5, juce::dontSendNotification);
    knob.setFilmstrip (filmstrip (180), 180);
    knob.setSize (frameSize, frameSize);
    EXPECT_EQ (shownFrame (knob, 180), 0);
}

//==============================================================================
namespace
{
constexpr int detailedSide = 10;

// Frames with detail: a colour of their own, a dark corner and a light stripe, so a frame
// taken from the wrong place, size or strip differs somewhere, not only at its centre.
juce::Image detailedFilmstrip (int frames, juce::uint8 blue)
{
    juce::Image strip (juce::Image::ARGB, detailedSide, detailedSide * frames, true);
    juce::Graphics g (strip);
    for (int frame = 0; frame < frames; ++frame)
    {
        const int top = frame * detailedSide;
        g.setColour (juce::Colour ((juce::uint8) (frame * 5), (juce::uint8) (250 - frame * 5), blue));
        g.fillRect (0, top, detailedSide, detailedSide);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillRect (0, top, 3, 3);
        g.setColour (juce::Colours::white);
        g.fillRect (0, top + 6, detailedSide, 1);
    }
    return strip;
}

// The frame as the knob drew it while it resampled on every paint.
juce::Image resampledOnTheSpot (const juce::Image& strip, int frame, int width, int height)
{
    juce::Image canvas (juce::Image::ARGB, width, height, true);
    juce::Graphics g (canvas);
    g.drawImage (strip, 0, 0, width, height, 0, frame * detailedSide, detailedSide, detailedSide);
    return canvas;
}

// The first pixel where the pictures differ, or an empty string when they are the same.
std::string firstDifference (const juce::Image& drawn, const juce::Image& expected)
{
    if (drawn.getBounds() != expected.getBounds())
        return "size " + drawn.getBounds().toString().toStdString();
    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
            if (drawn.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return "pixel " + std::to_string (x) + "," + std::to_string (y) + ": "
                       + drawn.getPixelAt (x, y).toString().toStdString() + " instead of "
                       + expected.getPixelAt (x, y).toString().toStdString();
    return {};
}
}   // namespace

// Resampled frames are shared across knobs and kept across paints: after a resize, a new
// value or a new strip, the knob must still draw exactly what resampling on the spot drew.
// A second knob on the same strip at another size paints in between, so that frames of one
// size or strip can never stand in for another.
TEST (Knob, DrawsTheSameFrameAsResamplingOnEveryPaint)
{
    const auto strip = detailedFilmstrip (50, 40);
    const auto otherStrip = detailedFilmstrip (50, 200);   // same size, other pixels
    struct Step
    {
        int width, height;
        double value;
        bool otherStrip;
    };
    const Step steps[] = {
        { 24, 24, 0.5, false }, { detailedSide, detailedSide, 0.5, false },
        { 7, 7, 0.5, false },   { 24, 24, 0.5, false },
        { 24, 24, 0.2, false }, { 24, 16, 0.2, false },
        { 24, 24, 0.2, true },  { 66, 66, 1.0, true },
        { 66, 66, 1.0, false },
    };

    Knob knob (0), neighbour (1);
    for (auto* k : { &knob, &neighbour })
        k->setRange (0.0, 1.0, 0.0);
    neighbour.setFilmstrip (strip, 50);
    neighbour.setValue (0.5, juce::dontSendNotification);
    neighbour.setSize (30, 30);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (std::to_string (step.width) + " x " + std::to_string (step.height) + ", value "
                      + std::to_string (step.value) + (step.otherStrip ? ", other strip" : ""));
        const auto& shown = step.otherStrip ? otherStrip : strip;
        knob.setFilmstrip (shown, 50);
        knob.setValue (step.value, juce::dontSendNotification);
        knob.setSize (step.width, step.height);
        EXPECT_EQ (
            firstDifference (painted (knob), resampledOnTheSpot (shown, knob.getFrameIndex(), step.width, step.height)),
            "");
        EXPECT_EQ (firstDifference (painted (neighbour), resampledOnTheSpot (strip, neighbour.getFrameIndex(), 30, 30)),
                   "");
    }
}

// A knob turned through its whole strip at a large size must not keep every frame: the
// oldest go, and a frame drawn again after it went is resampled anew, not lost.
TEST (Knob, ResampledFramesStayWithinTheirBudget)
{
    constexpr int frames = 60;
    constexpr int side = 300;   // 60 frames of 300 x 300 are more than the budget
    const auto strip = detailedFilmstrip (frames, 90);
    Knob knob (0);
    knob.setRange (0.0, frames - 1, 1.0);
    knob.setFilmstrip (strip, frames);
    knob.setSize (side, side);

    for (int frame = 0; frame < frames; ++frame)
    {
        knob.setValue (frame, juce::dontSendNotification);
        painted (knob);
        ASSERT_LE (ScaledPictures::frameBytes(), ScaledPictures::frameBudgetBytes) << "after frame " << frame;
    }
    EXPECT_GT (ScaledPictures::frameBytes(), ScaledPictures::frameBudgetBytes / 2);

    knob.setValue (0, juce::dontSendNotification);
    EXPECT_EQ (firstDifference (painted (knob), resampledOnTheSpot (strip, 0, side, side)), "");
}

//==============================================================================
namespace
{
class MyImageButtonTest : public ::testing::Test
{
protected:
    MyImageButtonTest() { button.setSize (10, 10); }

    void click (juce::Component& target, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> position (5.0f, 5.0f);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (
            juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false);
        target.mouseDown (event);
    }

    std::string bypassAndEvent()
    {
        return std::to_string (data.GetBypass()) + (data.CheckBypassChanged() ? " changed" : "");
    }

    const juce::Colour firstColour = juce::Colours::red;
    const juce::Colour secondColour = juce::Colours::lime;
    ProductConstants constants;
    GlobalData data { &constants, SafeAndLoad::GuiSettingsWriter (&constants) };
    MyImageButton button { filled (firstColour, 236, 236), filled (secondColour, 236, 236), &data };
};
}   // namespace

TEST_F (MyImageButtonTest, ClicksToggleTheStateAndWriteTheBypass)
{
    EXPECT_EQ (button.getState(), 0);
    EXPECT_EQ (centreOf (painted (button)), secondColour);

    click (button);
    EXPECT_EQ (button.getState(), 1);
    EXPECT_EQ (bypassAndEvent(), "1 changed");
    EXPECT_EQ (centreOf (painted (button)), firstColour);

    click (button, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (button.getState(), 0);
    EXPECT_EQ (bypassAndEvent(), "0 changed");
    EXPECT_EQ (centreOf (painted (button)), secondColour);
}

TEST_F (MyImageButtonTest, StateFromTheUnitWritesNothing)
{
    button.setState (1);
    EXPECT_EQ (centreOf (painted (button)), firstColour);
    EXPECT_EQ (bypassAndEvent(), "0");

    // Any state other than 1 shows the second image, and a click from there turns it on.
    button.setState (2);
    EXPECT_EQ (centreOf (painted (button)), secondColour);
    click (button);
    EXPECT_EQ (button.getState(), 1);
    EXPECT_EQ (bypassAndEvent(), "1 changed");
}

TEST_F (MyImageButtonTest, ADisabledButtonIgnoresClicks)
{
    button.setEnabled (false);
    click (button);
    EXPECT_EQ (button.getState(), 0);
    EXPECT_EQ (bypassAndEvent(), "0");

    button.setEnabled (true);
    juce::Component parent;
    parent.addAndMakeVisible (button);
    parent.setEnabled (false);
    click (button);
    EXPECT_EQ (button.getState(), 0);
    EXPECT_EQ (bypassAndEvent(), "0");
    parent.removeChildComponent (&button);
}
