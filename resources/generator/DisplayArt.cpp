// The display band across the foot of the meter: the program number and name on the left,
// two clip lamps on the right. The editor lays the lit lamp pictures exactly over the unlit
// lenses printed on the band, so both are drawn from the same lens geometry.
#include "ArtworkDrawing.h"
#include "PanelLayout.h"
#include "Pictures.h"

namespace
{
using namespace ArtworkDrawing;
using juce::Colour;
using juce::Point;
using juce::Rectangle;

const Colour displayGlow (0xffffb030);

// Bezel and lens of one clip lamp in a box of the lamp's own size (16 by 10 base units).
void drawLens (juce::Graphics& g, Rectangle<float> box, Colour lit, bool on)
{
    g.setColour (Colour (0xff050506));
    g.fillRoundedRectangle (box, 1.6f);
    g.setColour (Colour (0xff3a3c40));
    g.drawRoundedRectangle (box.reduced (0.3f), 1.5f, 0.5f);

    const auto lens = box.reduced (1.5f, 1.4f);
    if (on)
    {
        juce::ColourGradient glow (lit.brighter (0.9f), lens.getCentre(), lit.darker (0.35f), lens.getTopLeft(), true);
        glow.addColour (0.45, lit);
        g.setGradientFill (glow);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (lit.withMultipliedBrightness (0.22f), lens.getCentreX(), lens.getY(),
                                                 lit.withMultipliedBrightness (0.1f), lens.getCentreX(),
                                                 lens.getBottom(), false));
    }
    g.fillRoundedRectangle (lens, 1.0f);

    // The moulded lens catches the room light along its upper edge.
    g.setColour (juce::Colours::white.withAlpha (on ? 0.45f : 0.16f));
    g.fillRoundedRectangle (lens.withHeight (lens.getHeight() * 0.3f).reduced (1.0f, 0.4f), 0.8f);
}

Colour clipColour (bool danger)
{
    return danger ? Colour (0xffff2a1c) : Colour (0xffff9418);
}

// Display text with the soft bloom of a lit segment display.
void glowingText (juce::Graphics& g, const juce::String& text, Rectangle<float> area, const juce::Font& font,
                  juce::Justification justification)
{
    g.setFont (font);
    g.setColour (displayGlow.withAlpha (0.12f));
    for (const auto offset : { Point<float> (-0.5f, 0.0f), Point<float> (0.5f, 0.0f), Point<float> (0.0f, -0.5f),
                               Point<float> (0.0f, 0.5f) })
        g.drawText (text, area.translated (offset.x, offset.y), justification, false);
    g.setColour (displayGlow.brighter (0.3f));
    g.drawText (text, area, justification, false);
}
}   // namespace

juce::Image Pictures::programStrip (int number)
{
    const auto area = PanelLayout::stripArea;
    juce::Image image (juce::Image::RGB, 800, 77, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (800.0f / area.getWidth(), 77.0f / area.getHeight()));

    const auto band = Rectangle<float> (0.0f, 0.0f, area.getWidth(), area.getHeight());
    g.setGradientFill (
        juce::ColourGradient (Colour (0xff16171a), 0.0f, 0.0f, Colour (0xff060607), 0.0f, band.getBottom(), false));
    g.fillRect (band);
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.fillRect (band.withHeight (0.35f));

    // The glass of the segment window.
    const auto window = Rectangle<float> (5.0f, 2.0f, 96.0f, 10.5f);
    g.setColour (Colour (0xff1c0f04));
    g.fillRoundedRectangle (window, 1.2f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (window, 1.2f, 0.4f);

    const auto program = juce::jlimit (1, programCount, number);
    glowingText (g, juce::String (program).paddedLeft ('0', 2), window.withWidth (16.0f), mono (8.4f, true),
                 juce::Justification::centred);
    g.setColour (displayGlow.withAlpha (0.35f));
    g.fillRect (Rectangle<float> (window.getX() + 16.5f, window.getY() + 2.0f, 0.4f, window.getHeight() - 4.0f));
    glowingText (g, PanelLayout::programNames[program - 1], window.withTrimmedLeft (20.0f),
                 condensed (7.4f, true).withExtraKerningFactor (0.14f), juce::Justification::centredLeft);

    for (const auto& lamp : { PanelLayout::clipInArea, PanelLayout::clipOutArea })
        drawLens (g, lamp - area.getPosition(), clipColour (false), false);
    return image;
}

juce::Image Pictures::clipLed (bool output, bool danger)
{
    juce::ignoreUnused (output);   // input and output lamps look alike; the band labels them
    juce::Image image (juce::Image::ARGB, 72, 45, true);
    juce::Graphics g (image);
    const auto lamp = PanelLayout::clipInArea;
    g.addTransform (juce::AffineTransform::scale (72.0f / lamp.getWidth(), 45.0f / lamp.getHeight()));
    drawLens (g, { 0.0f, 0.0f, lamp.getWidth(), lamp.getHeight() }, clipColour (danger), true);
    return image;
}
