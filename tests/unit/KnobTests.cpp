#include "core/GlobalData.h"
#include "core/Knob.h"
#include "core/MyImageButton.h"
#include "core/ProductConstants.h"

#include <gtest/gtest.h>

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
} // namespace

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
        { 180, 0.0, 1.0, 0.01, 0.0, 0 },   { 180, 0.0, 1.0, 0.01, 0.01, 1 },
        { 180, 0.0, 1.0, 0.01, 0.5, 89 },  { 180, 0.0, 1.0, 0.01, 0.99, 177 },
        { 180, 0.0, 1.0, 0.01, 1.0, 179 }, { 150, -1.0, 1.0, 0.0, 0.0, 74 },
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
class MyImageButtonTest : public ::testing::Test
{
protected:
    MyImageButtonTest() { button.setSize (10, 10); }

    void click (juce::Component& target, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> position (5.0f, 5.0f);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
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
    GlobalData data { &constants };
    MyImageButton button { filled (firstColour, 236, 236), filled (secondColour, 236, 236), &data };
};
} // namespace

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
