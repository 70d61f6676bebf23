#include "core/Artwork.h"
#include "editor/CLookAndFeel.h"
#include "editor/ImageClippingLed.h"
#include "editor/ManuelOverWriteBtn.h"
#include "editor/MeterImages.h"
#include "editor/MeterNadel.h"
#include "editor/MeterNadelSchatten.h"
#include "editor/Modi.h"
#include "editor/Rahmen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Artwork::Id;

// What the widget draws, on a transparent canvas of its size.
juce::Image snapshot (juce::Component& widget)
{
    return widget.createComponentSnapshot (widget.getLocalBounds());
}

// The smallest rectangle holding every pixel that is not fully transparent; empty when the
// widget drew nothing.
juce::Rectangle<int> paintedArea (const juce::Image& image)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}

// With VELLMORIN_WIDGET_SNAPSHOTS naming a folder, keeps the picture there for a look by eye.
void keepForReview (const juce::Image& image, const juce::String& name)
{
    const auto* folder = std::getenv ("VELLMORIN_WIDGET_SNAPSHOTS");
    if (folder == nullptr || *folder == 0 || ! juce::File::isAbsolutePath (folder))
        return;

    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Four opaque quadrants of their own colours: a widget that draws only part of its picture,
// or flips it, shows the wrong colour in some quarter of its drawing.
const juce::Colour quadrantColours[2][2] = { { juce::Colour (0xffd02020), juce::Colour (0xff20d020) },
                                             { juce::Colour (0xff2020d0), juce::Colour (0xffd0d020) } };

juce::Image quadrantPicture()
{
    constexpr int width = 80, height = 48;
    juce::Image picture (juce::Image::ARGB, width, height, true);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            picture.clear ({ column * width / 2, row * height / 2, width / 2, height / 2 },
                           quadrantColours[row][column]);
    return picture;
}

// The three widgets whose picture can be replaced, and the LED that takes it once, behind one
// signature so one table covers them.
template <typename Widget>
std::unique_ptr<Widget> newWidget()
{
    return std::make_unique<Widget>();
}

template <typename Widget>
std::unique_ptr<juce::Component> makeWithPicture (const juce::Image& picture, float guiSize)
{
    auto widget = newWidget<Widget>();
    widget->setScale (guiSize);
    widget->setImage (picture);
    return widget;
}

std::unique_ptr<juce::Component> makeLed (const juce::Image& picture, float guiSize)
{
    auto led = std::make_unique<ImageClippingLed> (picture);
    led->setScale (guiSize);
    return led;
}

template <typename Widget>
void replacePicture (juce::Component& widget, const juce::Image& picture)
{
    static_cast<Widget&> (widget).setImage (picture);
}

using MakeWidget = std::unique_ptr<juce::Component> (*) (const juce::Image&, float);
using ReplacePicture = void (*) (juce::Component&, const juce::Image&);

struct PictureWidget
{
    const char* name;
    MakeWidget make;
    ReplacePicture replace;   // nullptr: the picture is given once, to the constructor
};

const PictureWidget led { "ImageClippingLed", makeLed, nullptr };
const PictureWidget strip { "Modi", makeWithPicture<Modi>, replacePicture<Modi> };
const PictureWidget face { "MeterImages", makeWithPicture<MeterImages>, replacePicture<MeterImages> };
const PictureWidget layer { "Rahmen", makeWithPicture<Rahmen>, replacePicture<Rahmen> };
}   // namespace

// The editor lays the pictures out in base rectangles that grow by the GUI size s; the panel
// art only lines up when each picture lands on exactly these pixels.
TEST (DisplayWidgetPictures, DrawTheWholePictureAtTheScaledSize)
{
    struct Case
    {
        const PictureWidget& widget;
        Id picture;
        float guiSize;
        int componentWidth, componentHeight;   // larger than the drawing, except for the layer
        int drawnWidth, drawnHeight;
    };
    const Case cases[] = {
        { led, Id::inputClipWarning, 0.1f, 40, 30, 17, 11 },   // 17.6 and 11 truncated
        { led, Id::outputClipDanger, 1.0f, 40, 30, 32, 20 },
        { strip, Id::programStrip1, 0.1f, 200, 40, 169, 16 },   // 169.4 and 16.5
        { strip, Id::programStrip11, 1.0f, 340, 50, 308, 30 },
        { face, Id::meterFace1, 0.1f, 200, 120, 169, 97 },   // 169.4 and 97.9
        { face, Id::statusFace, 1.0f, 340, 200, 308, 178 },
        // The layer fills its component whatever s is, the plate's proportions or not.
        { layer, Id::frontPlate, 0.1f, 880, 240, 880, 240 },
        { layer, Id::frameOverlay, 1.0f, 1600, 438, 1600, 438 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.widget.name) + " at s = " + juce::String (c.guiSize));
        const auto drawn = juce::Rectangle<int> (0, 0, c.drawnWidth, c.drawnHeight);

        const auto real = Artwork::load (c.picture);
        ASSERT_TRUE (real.isValid());
        auto widget = c.widget.make (real, c.guiSize);
        widget->setSize (c.componentWidth, c.componentHeight);
        const auto image = snapshot (*widget);
        EXPECT_EQ (paintedArea (image).toString(), drawn.toString());
        if (c.guiSize == 0.1f)
            keepForReview (image, c.widget.name);

        auto fixture = c.widget.make (quadrantPicture(), c.guiSize);
        fixture->setSize (c.componentWidth, c.componentHeight);
        const auto quadrants = snapshot (*fixture);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
            {
                const auto x = drawn.getWidth() * (1 + 2 * column) / 4;
                const auto y = drawn.getHeight() * (1 + 2 * row) / 4;
                const auto expected = quadrantColours[row][column];
                EXPECT_EQ (quadrants.getPixelAt (x, y).toDisplayString (true), expected.toDisplayString (true))
                    << "at " << x << ", " << y;
            }
    }
}

// A picture that failed to decode is an empty image, and a face or strip the image loader has
// not reached yet has none: the editor must show nothing there rather than a stale or
// garbage picture.
TEST (DisplayWidgetPictures, DrawNothingWithoutAPicture)
{
    const std::vector<unsigned char> garbage (256, 0x5a);
    const auto undecodable = Artwork::decode (garbage.data(), garbage.size());
    ASSERT_TRUE (undecodable.isNull());

    Modi stripNeverSet;
    MeterImages faceNeverSet;
    Rahmen layerNeverSet;
    ImageClippingLed ledUndecodable (undecodable);
    MeterImages faceEmptied;
    faceEmptied.setImage (Artwork::load (Id::meterFace1));
    faceEmptied.setImage (undecodable);

    const std::pair<const char*, juce::Component*> widgets[] = {
        { "strip never given a picture", &stripNeverSet },
        { "face never given a picture", &faceNeverSet },
        { "layer never given a picture", &layerNeverSet },
        { "LED with an undecodable picture", &ledUndecodable },
        { "face whose picture was replaced by an empty one", &faceEmptied },
    };
    for (const auto& [what, widget] : widgets)
    {
        SCOPED_TRACE (what);
        widget->setSize (400, 300);
        EXPECT_TRUE (paintedArea (snapshot (*widget)).isEmpty());
    }
}

// Faces, strips and plates are megabytes of pixels each: a widget that kept a replaced picture,
// or its last one after it was deleted, would keep them alive behind the editor's back.
TEST (DisplayWidgetPictures, LetGoOfReplacedAndFinalPictures)
{
    for (const auto* widget : { &strip, &face, &layer })
    {
        SCOPED_TRACE (widget->name);
        const auto first = Artwork::load (Id::programStrip1);
        const auto second = Artwork::load (Id::programStrip2);
        {
            auto component = widget->make (first, 0.1f);
            EXPECT_EQ (first.getReferenceCount(), 2);

            widget->replace (*component, second);
            EXPECT_EQ (first.getReferenceCount(), 1);
            EXPECT_EQ (second.getReferenceCount(), 2);

            widget->replace (*component, second);   // the same picture again
            EXPECT_EQ (second.getReferenceCount(), 2);
        }
        EXPECT_EQ (second.getReferenceCount(), 1);
    }

    const auto lamp = Artwork::load (Id::inputClipDanger);
    makeLed (lamp, 0.1f).reset();
    EXPECT_EQ (lamp.getReferenceCount(), 1);
}

// The needles are bars far longer than their components; the editor turns the components about
// a pivot below them, so what must show is the bar's tip near the top, inside the component's
// width, in the needle's colour.
TEST (DisplayWidgetNeedles, DrawTheBarTipInsideTheComponent)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component> (float)> make;
        float guiSize;
        int width, height;             // the editor's needle bounds at this s: 3 x 80 base
        int firstColumn, lastColumn;   // columns the bar covers
        juce::Colour colour;
        int sampleColumn;   // read half-way down the component
        int sampleAlpha;    // the column's coverage times the colour's alpha
    };
    auto needle = [] (juce::uint32 argb)
    {
        return [argb] (float s)
        {
            auto widget = std::make_unique<MeterNadel> (argb);
            widget->setScale (s);
            return std::unique_ptr<juce::Component> (std::move (widget));
        };
    };
    auto shadow = [] (float s)
    {
        auto widget = std::make_unique<MeterNadelSchatten>();
        widget->setScale (s);
        return std::unique_ptr<juce::Component> (std::move (widget));
    };
    const Case cases[] = {
        // x = 1.1, 0.825 wide: one column, partly covered.
        { "MeterNadel", needle (0xff000000), 0.1f, 3, 88, 1, 1, juce::Colour (0xff000000), 1, 210 },
        // x = 2, 1.5 wide.
        { "MeterNadel red", needle (0xffff0000), 1.0f, 6, 160, 2, 3, juce::Colour (0xffff0000), 2, 255 },
        // x = 0, 1.65 and 3 wide, translucent black.
        { "MeterNadelSchatten", shadow, 0.1f, 3, 88, 0, 1, juce::Colour (0x49000000), 0, 0x49 },
        { "MeterNadelSchatten wide", shadow, 1.0f, 6, 160, 0, 2, juce::Colour (0x49000000), 1, 0x49 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " at s = " + juce::String (c.guiSize));
        auto widget = c.make (c.guiSize);
        EXPECT_EQ (widget->getBounds().toString(), "0 0 3 400") << "size before the layout";

        widget->setSize (c.width, c.height);
        const auto image = snapshot (*widget);
        if (c.guiSize == 0.1f)
            keepForReview (image, c.name);

        const auto area = paintedArea (image);
        EXPECT_EQ (area.getY(), 4) << "the tip";
        EXPECT_EQ (area.getBottom(), c.height) << "the bar runs on past the lower edge";
        EXPECT_EQ (area.getX(), c.firstColumn);
        EXPECT_EQ (area.getRight() - 1, c.lastColumn);

        const auto pixel = image.getPixelAt (c.sampleColumn, c.height / 2);
        EXPECT_NEAR (pixel.getAlpha(), c.sampleAlpha, 3);
        EXPECT_EQ (pixel.withAlpha ((juce::uint8) 0xff).toDisplayString (false), c.colour.toDisplayString (false));
    }
}

// The moved-by-hand LED is a solid red square from the component's corner, its side 8 base
// pixels truncated; the thick outline must fill it up to a side of 100.
TEST (DisplayWidgetOverwriteLed, IsAFilledRedSquareOfTheScaledSide)
{
    struct Case
    {
        float guiSize;
        int side;
    };
    const Case cases[] = { { 0.1f, 8 }, { 1.0f, 16 }, { 0.0f, 8 }, { 11.5f, 100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("s = " + juce::String (c.guiSize));
        ManuelOverWriteBtn led;
        led.setScale (c.guiSize);
        led.setSize (120, 120);
        const auto image = snapshot (led);
        if (c.guiSize == 0.1f)
            keepForReview (image, "ManuelOverWriteBtn");

        EXPECT_EQ (paintedArea (image).toString(), juce::Rectangle<int> (0, 0, c.side, c.side).toString());
        int notRed = 0;
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x)
                notRed += image.getPixelAt (x, y) != juce::Colour (0xffff0000) ? 1 : 0;
        EXPECT_EQ (notRed, 0);
    }
}

// Text buttons drawn with it must keep their text in proportion when the window grows.
TEST (DisplayWidgetLookAndFeel, TextButtonFontFollowsTheGuiSizeOnly)
{
    struct Case
    {
        float scale;
        float height;
    };
    const Case cases[] = { { 0.0f, 14.0f }, { 0.1f, 15.4f }, { 0.5f, 21.0f }, { 1.0f, 28.0f } };

    CLookAndFeel lookAndFeel;
    juce::TextButton button ("OK");
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 20).getHeight(), 14.0f) << "before the first layout";

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale));
        lookAndFeel.setScale (c.scale);
        for (const int buttonHeight : { 10, 300 })
        {
            const auto font = lookAndFeel.getTextButtonFont (button, buttonHeight);
            EXPECT_FLOAT_EQ (font.getHeight(), c.height);
            EXPECT_FALSE (font.isBold() || font.isItalic() || font.isUnderlined());
        }
    }
}

// The widgets lie over the knobs and cover the whole editor (front plate, frame): a widget that
// took the mouse would swallow knob drags and the editor's right-click menu.
TEST (DisplayWidgetMouse, ClicksReachWhatLiesBelow)
{
    const auto picture = Artwork::load (Id::frontPlate);
    std::vector<std::pair<const char*, std::unique_ptr<juce::Component>>> widgets;
    widgets.emplace_back ("MeterNadel", std::make_unique<MeterNadel> (0xff000000));
    widgets.emplace_back ("MeterNadelSchatten", std::make_unique<MeterNadelSchatten>());
    widgets.emplace_back (led.name, led.make (picture, 0.1f));
    widgets.emplace_back ("ManuelOverWriteBtn", std::make_unique<ManuelOverWriteBtn>());
    widgets.emplace_back (strip.name, strip.make (picture, 0.1f));
    widgets.emplace_back (face.name, face.make (picture, 0.1f));
    widgets.emplace_back (layer.name, layer.make (picture, 0.1f));

    for (auto& [name, widget] : widgets)
    {
        SCOPED_TRACE (name);
        juce::Component editor, knob;
        editor.setBounds (0, 0, 200, 200);
        editor.setVisible (true);
        editor.addAndMakeVisible (knob);
        knob.setBounds (editor.getLocalBounds());
        editor.addAndMakeVisible (*widget);
        widget->setBounds (editor.getLocalBounds());

        EXPECT_EQ (editor.getComponentAt (10, 10), &knob);
        editor.removeChildComponent (widget.get());
    }
}
