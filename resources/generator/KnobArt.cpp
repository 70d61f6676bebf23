// The filmstrips: the machined pots, the Mode switch and the loading spinner. The light in
// the room does not turn with a knob, so shading is drawn once and only the parts fixed to the
// knob (knurls, flutes, pointer) are drawn again for every frame.
#include "ArtworkDrawing.h"
#include "PanelLayout.h"
#include "Pictures.h"

#include <cmath>
#include <vector>

namespace
{
using namespace ArtworkDrawing;
using juce::Colour;
using juce::Point;
using juce::Rectangle;

constexpr int knobFrame = 250;
constexpr float pixelsPerUnit = (float) knobFrame / PanelLayout::knobSize;
const Point<float> frameCentre ((float) knobFrame * 0.5f, (float) knobFrame * 0.5f);

// How brightly a surface facing the given direction (clockwise from up) catches the light
// from the upper left: 0 in shade, 1 facing the lamp.
float lightFacing (float angle)
{
    return 0.5f + 0.5f * std::cos (angle + pi * 0.25f);
}

// Spun aluminium: the concentric turning marks reflect the light as a bright bow-tie.
juce::Image spunCap (float radius)
{
    juce::Image cap (juce::Image::ARGB, knobFrame, knobFrame, true);
    juce::Image::BitmapData pixels (cap, juce::Image::BitmapData::readWrite);
    Noise noise (31u);
    float rings[256];
    for (auto& ring : rings)
        ring = noise.next();

    for (int y = 0; y < knobFrame; ++y)
    {
        for (int x = 0; x < knobFrame; ++x)
        {
            const auto dx = (float) x + 0.5f - frameCentre.x;
            const auto dy = (float) y + 0.5f - frameCentre.y;
            const auto r = std::sqrt (dx * dx + dy * dy);
            const auto coverage = juce::jlimit (0.0f, 1.0f, radius - r + 0.5f);
            if (coverage <= 0.0f)
                continue;

            const auto angle = std::atan2 (dx, -dy);
            const auto ring = rings[juce::jlimit (0, 255, (int) (r * 2.0f))];
            auto v = 0.62f + 0.2f * std::cos (2.0f * (angle + pi * 0.25f)) + 0.012f * ring;
            v += 0.08f * (1.0f - r / radius);   // the centre is polished flatter
            if (r > radius - 4.0f)              // a chamfer round the rim, lit on the upper left
                v = 0.35f + 0.6f * lightFacing (angle);
            v = juce::jlimit (0.0f, 1.0f, v);
            pixels.setPixelColour (x, y, Colour::fromFloatRGBA (v * 0.96f, v * 0.97f, v, coverage));
        }
    }
    return cap;
}

juce::Image potBody()
{
    juce::Image body (juce::Image::ARGB, knobFrame, knobFrame, true);
    juce::Graphics g (body);
    const auto skirt = PanelLayout::potSkirtRadius * pixelsPerUnit;
    softShadow (g, frameCentre.translated (2.0f, 6.0f), skirt + 9.0f, 0.75f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff3a3c41), frameCentre.translated (-skirt, -skirt),
                                             Colour (0xff0e0f11), frameCentre.translated (skirt, skirt), false));
    g.fillEllipse (Rectangle<float> (skirt * 2.0f, skirt * 2.0f).withCentre (frameCentre));
    return body;
}

void drawPotFrame (juce::Graphics& g, const juce::Image& body, const juce::Image& cap, float rotation)
{
    const auto skirt = PanelLayout::potSkirtRadius * pixelsPerUnit;
    const auto capRadius = skirt * 0.78f;
    g.drawImageAt (body, 0, 0);

    // Knurls on the black skirt turn with the knob; each ridge shines by where it faces.
    constexpr int ridges = 72;
    for (int i = 0; i < ridges; ++i)
    {
        const auto angle = rotation + 2.0f * pi * (float) i / (float) ridges;
        const auto lit = lightFacing (angle);
        g.setColour (Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.06f + 0.3f * lit));
        g.drawLine ({ polar (frameCentre, capRadius + 2.0f, angle), polar (frameCentre, skirt - 1.0f, angle) }, 1.1f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine ({ polar (frameCentre, capRadius + 2.0f, angle + 0.022f),
                      polar (frameCentre, skirt - 1.0f, angle + 0.022f) },
                    0.9f);
    }

    // The index line on the skirt, filled white.
    g.setColour (Colour (0xfff4f1ea));
    g.drawLine ({ polar (frameCentre, capRadius + 1.5f, rotation), polar (frameCentre, skirt - 0.5f, rotation) }, 4.0f);

    g.drawImageAt (cap, 0, 0);

    // The engraved pointer in the cap: a dark groove with a lit lower wall.
    const auto inner = polar (frameCentre, capRadius * 0.3f, rotation);
    const auto outer = polar (frameCentre, capRadius * 0.9f, rotation);
    g.setColour (Colour (0xff141518));
    g.drawLine ({ inner, outer }, 5.5f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine ({ inner.translated (0.8f, 2.4f), outer.translated (0.8f, 2.4f) }, 1.0f);
}

juce::Path flutedOutline (float radius, int flutes, float rotation)
{
    juce::Path outline;
    constexpr int steps = 240;
    for (int i = 0; i <= steps; ++i)
    {
        const auto angle = 2.0f * pi * (float) i / (float) steps;
        const auto ripple = std::pow (std::abs (std::cos (angle * (float) flutes * 0.5f)), 0.6f);
        const auto point = polar (frameCentre, radius * (0.9f + 0.1f * ripple), angle + rotation);
        if (i == 0)
            outline.startNewSubPath (point);
        else
            outline.lineTo (point);
    }
    outline.closeSubPath();
    return outline;
}

void drawModeFrame (juce::Graphics& g, float rotation)
{
    const auto radius = PanelLayout::modeSkirtRadius * pixelsPerUnit;
    softShadow (g, frameCentre.translated (2.0f, 6.0f), radius + 10.0f, 0.75f);

    // A black fluted switch knob with a domed top; the gradients stay put while it turns.
    g.setGradientFill (juce::ColourGradient (Colour (0xff4a4c51), frameCentre.translated (-radius, -radius),
                                             Colour (0xff050506), frameCentre.translated (radius, radius), false));
    g.fillPath (flutedOutline (radius, 14, rotation));

    const auto top = Rectangle<float> (radius * 1.5f, radius * 1.5f).withCentre (frameCentre);
    juce::ColourGradient dome (Colour (0xff5a5d63), top.getCentre().translated (-radius * 0.35f, -radius * 0.45f),
                               Colour (0xff0b0b0d), top.getBottomRight(), true);
    dome.addColour (0.4, Colour (0xff26282c));
    g.setGradientFill (dome);
    g.fillEllipse (top);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (top.reduced (1.0f), 1.5f);

    // The white pointer runs from the middle over the edge, like on a rotary switch.
    g.setColour (Colour (0xfff4f1ea));
    g.drawLine ({ polar (frameCentre, radius * 0.15f, rotation), polar (frameCentre, radius * 0.98f, rotation) }, 6.0f);
}
}   // namespace

juce::Image Pictures::potStrip()
{
    constexpr int frames = 180;
    juce::Image strip (juce::Image::ARGB, knobFrame, knobFrame * frames, true);
    juce::Graphics g (strip);
    const auto body = potBody();
    const auto cap = spunCap (PanelLayout::potSkirtRadius * pixelsPerUnit * 0.78f);

    for (int frame = 0; frame < frames; ++frame)
    {
        const auto degrees = juce::jmap ((float) frame, 0.0f, (float) (frames - 1), PanelLayout::potStartDegrees,
                                         PanelLayout::potEndDegrees);
        g.saveState();
        g.setOrigin (0, frame * knobFrame);
        g.reduceClipRegion (0, 0, knobFrame, knobFrame);
        drawPotFrame (g, body, cap, juce::degreesToRadians (degrees));
        g.restoreState();
    }
    return strip;
}

juce::Image Pictures::modeStrip()
{
    juce::Image strip (juce::Image::ARGB, knobFrame, knobFrame * PanelLayout::modePositions, true);
    juce::Graphics g (strip);
    for (int position = 0; position < PanelLayout::modePositions; ++position)
    {
        const auto degrees = PanelLayout::modeStartDegrees + PanelLayout::modeStepDegrees * (float) position;
        g.saveState();
        g.setOrigin (0, position * knobFrame);
        g.reduceClipRegion (0, 0, knobFrame, knobFrame);
        drawModeFrame (g, juce::degreesToRadians (degrees));
        g.restoreState();
    }
    return strip;
}

juce::Image Pictures::spinnerStrip()
{
    constexpr int size = 300;
    constexpr int frames = 150;
    constexpr float radius = 78.0f;
    constexpr float halfWidth = 5.5f;
    constexpr float tail = 1.4f * pi;
    const Colour track (0xffe4e5e7);
    const Colour comet (0xffd88a1c);

    // A comet of amber running round a grey ring, fading towards its tail, one turn over the
    // strip. Drawn pixel by pixel: pieced together from arcs, the tail shows its seams.
    std::vector<float> coverage ((size_t) (size * size));
    std::vector<float> angles ((size_t) (size * size));
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto dx = (float) x + 0.5f - (float) size * 0.5f;
            const auto dy = (float) y + 0.5f - (float) size * 0.5f;
            const auto distance = std::abs (std::sqrt (dx * dx + dy * dy) - radius);
            coverage[(size_t) (y * size + x)] = juce::jlimit (0.0f, 1.0f, halfWidth - distance + 0.5f);
            angles[(size_t) (y * size + x)] = std::atan2 (dx, -dy);
        }
    }

    juce::Image strip (juce::Image::ARGB, size, size * frames, true);
    juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readWrite);
    for (int frame = 0; frame < frames; ++frame)
    {
        const auto head = 2.0f * pi * (float) frame / (float) frames;
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const auto index = (size_t) (y * size + x);
                if (coverage[index] <= 0.0f)
                    continue;
                // How far this point trails the head, 0 .. 2 pi.
                auto behind = std::fmod (head - angles[index], 2.0f * pi);
                if (behind < 0.0f)
                    behind += 2.0f * pi;
                const auto strength = behind < tail ? std::pow (1.0f - behind / tail, 1.6f) : 0.0f;
                const auto colour = track.interpolatedWith (comet, strength);
                pixels.setPixelColour (x, frame * size + y, colour.withMultipliedAlpha (coverage[index]));
            }
        }
    }
    return strip;
}
