// The meter faces. The needle is drawn by the editor and turns about a point below the face,
// so every scale mark is placed from the needle's own geometry: the same pivot, the same
// degrees per step and the same meter law as the unit reports. The unit offers 21 face
// colours (its display setting); the faces differ only in colour, never in scale.
#include "ArtworkDrawing.h"
#include "PanelLayout.h"
#include "Pictures.h"

#include <cmath>

namespace
{
using namespace ArtworkDrawing;
using juce::Colour;
using juce::Point;
using juce::Rectangle;

constexpr int faceWidth = 800;
constexpr int faceHeight = 480;

struct FaceColours
{
    Colour paper, paperEdge, ink, red;
};

// Every face stays light: the editor's needle is black. Face 10, the unit's default, is the
// classic amber-lit cream.
const FaceColours faceColours[Pictures::meterFaceCount] = {
    { Colour (0xfff6efdc), Colour (0xffd9cdb0), Colour (0xff151515), Colour (0xffc01c24) },
    { Colour (0xfffaf3e0), Colour (0xffe4d2a8), Colour (0xff2a1d10), Colour (0xffb3261e) },
    { Colour (0xfffdf8e8), Colour (0xffe8dfc4), Colour (0xff1b1b1b), Colour (0xffc62828) },
    { Colour (0xfff3e6c8), Colour (0xffcdb68a), Colour (0xff3b2614), Colour (0xffa8321e) },
    { Colour (0xfff7f8f8), Colour (0xffd3d7da), Colour (0xff101214), Colour (0xffd0202a) },
    { Colour (0xffdff0dc), Colour (0xffa9c9a4), Colour (0xff0f2412), Colour (0xffbf2a22) },
    { Colour (0xffdbe7f2), Colour (0xff9fb6cc), Colour (0xff0d1d33), Colour (0xffc4242c) },
    { Colour (0xffeee0c2), Colour (0xffc8ae80), Colour (0xff241a0e), Colour (0xffb02a1c) },
    { Colour (0xfffbe6d4), Colour (0xffe2b894), Colour (0xff2a150c), Colour (0xffbe2320) },
    { Colour (0xfffbe7a8), Colour (0xffe6a94a), Colour (0xff1a1208), Colour (0xffc0161c) },
    { Colour (0xffe9eaeb), Colour (0xffb9bcbf), Colour (0xff17191b), Colour (0xffc3222a) },
    { Colour (0xffeef5c8), Colour (0xffc4d08a), Colour (0xff1d2408), Colour (0xffb8261e) },
    { Colour (0xffd8f1ef), Colour (0xff97c9c4), Colour (0xff0a2422), Colour (0xffc12a2a) },
    { Colour (0xffe8e1f3), Colour (0xffb8aad2), Colour (0xff1c1330), Colour (0xffc0203a) },
    { Colour (0xfff7e1e1), Colour (0xffd9a9a9), Colour (0xff2b1010), Colour (0xffb5121c) },
    { Colour (0xfffde3c6), Colour (0xffe7a86a), Colour (0xff2a1306), Colour (0xffb81c1c) },
    { Colour (0xffd3f0f4), Colour (0xff86c3cc), Colour (0xff06242a), Colour (0xffc0262e) },
    { Colour (0xffe6eccf), Colour (0xffb3bd86), Colour (0xff1e240a), Colour (0xffb4261c) },
    { Colour (0xfffcefb8), Colour (0xffe2c55e), Colour (0xff241c04), Colour (0xffbf1f1a) },
    { Colour (0xffdde3ea), Colour (0xffa2afbd), Colour (0xff111a24), Colour (0xffc22230) },
    { Colour (0xfffbdcd3), Colour (0xffe3a08e), Colour (0xff2c0f08), Colour (0xffa8141a) },
};

// Face coordinates: base units with the face's top left at 0, 0.
const Point<float> pivot = PanelLayout::needlePivot - PanelLayout::faceArea.getPosition();
constexpr float arcRadius = 85.0f;   // the needle's tip (93) reaches into the marks

juce::AffineTransform faceTransform()
{
    return juce::AffineTransform::scale ((float) faceWidth / PanelLayout::faceArea.getWidth(),
                                         (float) faceHeight / PanelLayout::faceArea.getHeight());
}

float angleFor (double db)
{
    return juce::degreesToRadians (PanelLayout::needleDegrees (db));
}

void fillPaper (juce::Graphics& g, const FaceColours& colours)
{
    const auto area =
        Rectangle<float> (0.0f, 0.0f, PanelLayout::faceArea.getWidth(), PanelLayout::faceArea.getHeight());
    g.setColour (colours.paperEdge);
    g.fillRect (area);

    // Lamps behind the face light it from below the scale; the corners stay darker.
    juce::ColourGradient light (colours.paper, pivot.x, pivot.y - 55.0f, colours.paperEdge, pivot.x - 105.0f,
                                pivot.y - 55.0f, true);
    light.addColour (0.55, colours.paper.interpolatedWith (colours.paperEdge, 0.25f));
    g.setGradientFill (light);
    g.fillRect (area);
}

void drawArc (juce::Graphics& g, double fromDb, double toDb, float radius, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, angleFor (fromDb), angleFor (toDb), true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void drawScale (juce::Graphics& g, const FaceColours& colours)
{
    // The stop 37 degrees left lies just past 18 dB; the last printed mark is 20 at the stop.
    g.setColour (colours.ink);
    drawArc (g, -20.0, 0.0, arcRadius, 0.8f);
    drawArc (g, -20.0, 0.0, arcRadius + 2.2f, 0.3f);

    // Above the rest position the needle shows gain; the red sector marks it.
    g.setColour (colours.red);
    juce::Path red;
    red.addCentredArc (pivot.x, pivot.y, arcRadius + 1.8f, arcRadius + 1.8f, 0.0f, angleFor (0.0), angleFor (1.0),
                       true);
    g.strokePath (red, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    struct Mark
    {
        double db;
        const char* text;
    };
    const Mark labelled[] = { { 0.0, "0" },  { -1.0, "1" }, { -2.0, "2" },   { -3.0, "3" },  { -4.0, "4" },
                              { -5.0, "5" }, { -7.0, "7" }, { -10.0, "10" }, { -20.0, "20" } };
    const double minor[] = { -0.5, -1.5, -2.5, -3.5, -4.5, -6.0, -8.0, -12.0, -15.0 };

    for (const auto& mark : labelled)
    {
        const auto angle = angleFor (mark.db);
        g.setColour (colours.ink);
        g.drawLine ({ polar (pivot, arcRadius - 0.4f, angle), polar (pivot, arcRadius + 7.0f, angle) }, 0.9f);
        legend (g, mark.text, polar (pivot, arcRadius + 12.5f, angle), sans (6.2f, true), colours.ink, 0.0f);
    }
    for (const auto db : minor)
    {
        const auto angle = angleFor (db);
        g.setColour (colours.ink);
        g.drawLine ({ polar (pivot, arcRadius - 0.3f, angle), polar (pivot, arcRadius + 4.2f, angle) }, 0.55f);
    }
    legend (g, "+", polar (pivot, arcRadius + 10.5f, angleFor (0.75)), sans (6.5f, true), colours.red, 0.0f);

    legend (g, "dB", polar (pivot, arcRadius - 12.0f, angleFor (0.6)), sans (5.0f, true), colours.ink, 0.0f);
    legend (g, "GAIN REDUCTION", { pivot.x, 57.0f }, condensed (4.6f, true).withExtraKerningFactor (0.18f), colours.ink,
            0.0f);
    legend (g, "Vellmorin", { pivot.x, 64.5f }, serif (4.6f, true), colours.ink.withMultipliedAlpha (0.75f), 0.0f);

    // Legends for the two clip lamps that sit on the display band below.
    const auto inCentre = PanelLayout::clipInArea.getCentreX() - PanelLayout::faceArea.getX();
    const auto outCentre = PanelLayout::clipOutArea.getCentreX() - PanelLayout::faceArea.getX();
    legend (g, "IN", { inCentre, 70.5f }, condensed (3.8f, true), colours.ink, 0.0f);
    legend (g, "OUT", { outCentre, 70.5f }, condensed (3.8f, true), colours.ink, 0.0f);
    legend (g, "CLIP", { inCentre - 13.0f, 70.5f }, condensed (3.8f, true), colours.red, 0.0f);
}

// The cover that hides the needle's spindle, below the display band.
void drawSpindleCover (juce::Graphics& g)
{
    g.setColour (Colour (0xff111214));
    g.fillEllipse (Rectangle<float> (36.0f, 36.0f).withCentre (pivot));
}

// A dark field of the network page that the editor writes its address digits into.
void digitWindow (juce::Graphics& g, Rectangle<float> area)
{
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.fillRoundedRectangle (area.expanded (0.5f).translated (0.0f, 0.4f), 1.6f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff030405), area.getX(), area.getY(), Colour (0xff101318),
                                             area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle (area, 1.4f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area, 1.4f, 0.4f);
}

void separator (juce::Graphics& g, const juce::String& text, Point<float> centre)
{
    legend (g, text, centre, sans (5.0f, true), Colour (0xff8ea4b8), 0.0f);
}
}   // namespace

juce::Image Pictures::meterFace (int number)
{
    const auto& colours = faceColours[juce::jlimit (1, meterFaceCount, number) - 1];
    juce::Image image (juce::Image::RGB, faceWidth, faceHeight, true);
    juce::Graphics g (image);
    g.addTransform (faceTransform());
    fillPaper (g, colours);
    drawScale (g, colours);
    drawSpindleCover (g);
    return image;
}

juce::Image Pictures::statusFace()
{
    juce::Image image (juce::Image::RGB, faceWidth, faceHeight, true);
    juce::Graphics g (image);
    g.addTransform (faceTransform());

    const auto area =
        Rectangle<float> (0.0f, 0.0f, PanelLayout::faceArea.getWidth(), PanelLayout::faceArea.getHeight());
    g.setGradientFill (juce::ColourGradient (Colour (0xff1b222b), area.getCentreX(), 20.0f, Colour (0xff07090c),
                                             area.getCentreX() - 90.0f, 20.0f, true));
    g.fillRect (area);

    const auto title = Colour (0xffdfe8f0);
    legend (g, "IP ADDRESS", { 78.5f, 7.5f }, condensed (4.8f, true).withExtraKerningFactor (0.2f), title, 0.0f);

    // The editor's address labels start 5 units into their boxes and sit centred on y 19
    // (the four octets) and y 71 (the six bytes of the hardware address).
    const float octetStarts[] = { 29.0f, 56.0f, 82.0f, 110.0f };
    for (int i = 0; i < 4; ++i)
    {
        digitWindow (g, { octetStarts[i] - 2.5f, 12.0f, 22.0f, 14.0f });
        if (i < 3)
            legend (g, ".", { (octetStarts[i] + 19.5f + octetStarts[i + 1] - 2.5f) * 0.5f, 22.0f }, sans (8.0f, true),
                    title, 0.0f);
    }

    g.setColour (Colour (0xff3a4a5a));
    g.fillRect (Rectangle<float> (12.0f, 37.5f, 130.0f, 0.5f));
    legend (g, "NETWORK", { 77.0f, 44.0f }, sans (7.0f, true).withExtraKerningFactor (0.3f), Colour (0xffffb347), 0.0f);
    separator (g, "REMOTE LINK", { 77.0f, 51.5f });
    g.setColour (Colour (0xff3a4a5a));
    g.fillRect (Rectangle<float> (12.0f, 55.0f, 130.0f, 0.5f));

    legend (g, "MAC ADDRESS", { 79.0f, 59.5f }, condensed (4.8f, true).withExtraKerningFactor (0.2f), title, 0.0f);
    const float byteStarts[] = { 23.0f, 44.0f, 64.0f, 84.0f, 104.0f, 124.0f };
    for (int i = 0; i < 6; ++i)
    {
        digitWindow (g, { byteStarts[i] - 2.5f, 63.5f, 15.0f, 12.0f });   // clear of the clip lamps below
        if (i < 5)
            legend (g, ":", { (byteStarts[i] + 12.5f + byteStarts[i + 1] - 2.5f) * 0.5f, 69.0f }, sans (6.0f, true),
                    title, 0.0f);
    }
    return image;
}
