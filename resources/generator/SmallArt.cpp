// The pictures outside the panel rows: the bypass lamp, the no-device picture, the maker's
// logo, the preset page's background and its folder icon.
#include "ArtworkDrawing.h"
#include "Pictures.h"

namespace
{
using namespace ArtworkDrawing;
using juce::Colour;
using juce::Point;
using juce::Rectangle;

const Colour graphite (0xff3d4045);
const Colour amber (0xffd88a1c);
}   // namespace

// A round panel lamp in a chrome bezel; lit lamps glow amber, unlit ones show dark glass.
juce::Image Pictures::bypassLamp (bool lit)
{
    constexpr int size = 236;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto bounds = Rectangle<float> (0.0f, 0.0f, (float) size, (float) size);
    const auto centre = bounds.getCentre();

    auto bezel = bounds.reduced (6.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffe6e6e6), bezel.getTopLeft(), Colour (0xff3a3a3a),
                                             bezel.getBottomRight(), false));
    g.fillEllipse (bezel);

    auto ring = bezel.reduced (14.0f);
    g.setColour (Colour (0xff151515));
    g.fillEllipse (ring);

    auto glass = ring.reduced (8.0f);
    const auto core = lit ? Colour (0xffffd27a) : Colour (0xff4a2a10);
    const auto edge = lit ? Colour (0xffd9530f) : Colour (0xff1c0f06);
    g.setGradientFill (juce::ColourGradient (core, centre, edge, glass.getTopLeft(), true));
    g.fillEllipse (glass);

    auto highlight = glass.reduced (glass.getWidth() * 0.22f)
                         .withTrimmedBottom (glass.getHeight() * 0.3f)
                         .translated (-glass.getWidth() * 0.08f, -glass.getHeight() * 0.12f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.55f : 0.25f),
                                             highlight.getTopLeft(), juce::Colours::transparentWhite,
                                             highlight.getBottomLeft(), false));
    g.fillEllipse (highlight);
    return image;
}

// Shown on white while no unit answers: a face that is sad about it.
juce::Image Pictures::noDevice()
{
    constexpr int size = 300;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const Point<float> centre (150.0f, 150.0f);

    softShadow (g, centre.translated (0.0f, 8.0f), 128.0f, 0.18f);
    const auto head = Rectangle<float> (236.0f, 236.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (Colour (0xfffbfbfb), head.getTopLeft(), Colour (0xffdcdde0),
                                             head.getBottomRight(), false));
    g.fillEllipse (head);
    g.setColour (graphite);
    g.drawEllipse (head, 10.0f);

    for (const float x : { 108.0f, 192.0f })
    {
        g.fillEllipse (Rectangle<float> (22.0f, 30.0f).withCentre ({ x, 125.0f }));
        // Brows tilted up towards the middle.
        const auto inner = x < centre.x ? 1.0f : -1.0f;
        g.drawLine (x - 18.0f * inner, 95.0f, x + 16.0f * inner, 84.0f, 8.0f);
    }

    juce::Path mouth;
    mouth.startNewSubPath (100.0f, 210.0f);
    mouth.quadraticTo (150.0f, 168.0f, 200.0f, 210.0f);
    g.strokePath (mouth, juce::PathStrokeType (11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path tear;
    tear.startNewSubPath (196.0f, 142.0f);
    tear.quadraticTo (184.0f, 168.0f, 196.0f, 172.0f);
    tear.quadraticTo (208.0f, 168.0f, 196.0f, 142.0f);
    g.setColour (Colour (0xff6fa8dc));
    g.fillPath (tear);
    return image;
}

// The maker's word mark, white on clear, for the dark about window.
juce::Image Pictures::makerLogo()
{
    juce::Image image (juce::Image::ARGB, 230, 80, true);
    juce::Graphics g (image);

    // The emblem: a ring cut by a diagonal, the maker's initial inside.
    const auto ring = Rectangle<float> (50.0f, 50.0f).withCentre ({ 33.0f, 40.0f });
    g.setColour (juce::Colours::white);
    g.drawEllipse (ring, 3.2f);
    g.setFont (sans (30.0f, true));
    g.drawText ("K", ring.translated (0.5f, 0.5f), juce::Justification::centred, false);

    auto font = sans (23.0f, true).withExtraKerningFactor (0.06f);
    const auto wordArea = Rectangle<float> (66.0f, 18.0f, 160.0f, 30.0f);
    while (font.getStringWidthFloat ("KANDROSSA") > wordArea.getWidth() && font.getHeight() > 8.0f)
        font = font.withHeight (font.getHeight() - 0.5f);
    g.setFont (font);
    g.drawText ("KANDROSSA", wordArea, juce::Justification::centredLeft, false);

    g.fillRect (Rectangle<float> (67.0f, 51.0f, 157.0f, 1.5f));
    g.setFont (condensed (10.0f).withExtraKerningFactor (0.35f));
    g.drawText ("STUDIO EQUIPMENT", Rectangle<float> (66.0f, 54.0f, 160.0f, 14.0f), juce::Justification::centredLeft,
                false);
    return image;
}

// The folder of the preset browser, at the largest size the page shows it (90 pixels at the
// largest GUI size) so that it is never enlarged; the shape stays plain, for it is mostly
// shown at 15 to 30 pixels. Laid out on a grid of 1600 units.
juce::Image Pictures::folderIcon()
{
    constexpr int size = 96;
    constexpr float grid = 1600.0f;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) size / grid));

    const auto back = Rectangle<float> (140.0f, 300.0f, 1320.0f, 1040.0f);
    juce::Path backShape;
    backShape.startNewSubPath (back.getX(), back.getY() + 60.0f);
    backShape.quadraticTo (back.getX(), back.getY(), back.getX() + 60.0f, back.getY());
    backShape.lineTo (back.getX() + 470.0f, back.getY());
    backShape.lineTo (back.getX() + 570.0f, back.getY() + 110.0f);
    backShape.lineTo (back.getRight() - 60.0f, back.getY() + 110.0f);
    backShape.quadraticTo (back.getRight(), back.getY() + 110.0f, back.getRight(), back.getY() + 170.0f);
    backShape.lineTo (back.getRight(), back.getBottom());
    backShape.lineTo (back.getX(), back.getBottom());
    backShape.closeSubPath();

    g.setGradientFill (juce::ColourGradient (Colour (0xffc77a12), back.getTopLeft(), Colour (0xff9a5a08),
                                             back.getBottomLeft(), false));
    g.fillPath (backShape);

    // A sheet of paper peeking out.
    g.setColour (Colour (0xfff3efe6));
    g.fillRoundedRectangle (Rectangle<float> (260.0f, 470.0f, 1080.0f, 500.0f), 30.0f);

    const auto front = Rectangle<float> (140.0f, 560.0f, 1320.0f, 780.0f);
    juce::Path frontShape;
    frontShape.addRoundedRectangle (front.getX(), front.getY(), front.getWidth(), front.getHeight(), 60.0f, 60.0f, true,
                                    true, true, true);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.fillPath (frontShape, juce::AffineTransform::translation (0.0f, -24.0f));
    g.setGradientFill (juce::ColourGradient (Colour (0xfff2b441), front.getTopLeft(), Colour (0xffd88a1c),
                                             front.getBottomLeft(), false));
    g.fillPath (frontShape);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillRoundedRectangle (front.withHeight (22.0f).reduced (40.0f, 0.0f).translated (0.0f, 14.0f), 11.0f);
    return image;
}

// Behind the preset browser: dark brushed metal, lit towards the middle.
juce::Image Pictures::presetPage()
{
    constexpr int width = 2560;
    constexpr int height = 1600;
    auto image = brushedMetal (width, height, Colour (0xff2e3236), 0.03f, 11u);
    juce::Graphics g (image);

    juce::ColourGradient vignette (juce::Colours::transparentBlack, width * 0.5f, height * 0.42f,
                                   juce::Colours::black.withAlpha (0.55f), 0.0f, 0.0f, true);
    vignette.addColour (0.5, juce::Colours::black.withAlpha (0.08f));
    g.setGradientFill (vignette);
    g.fillAll();

    g.setColour (amber.withAlpha (0.7f));
    g.fillRect (0, 0, width, 6);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.setFont (serif (420.0f, true));
    g.drawText ("Vellmorin", Rectangle<int> (0, height - 620, width - 120, 560), juce::Justification::bottomRight,
                false);
    return image;
}
