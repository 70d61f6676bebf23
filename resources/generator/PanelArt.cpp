// The front panel of one row. The plate and the frame overlay are the same drawing: the editor
// paints the plate first, then the meter face, needle, program strip and clip lamps, then the
// overlay on top of them, so the overlay is the plate with the meter opening cut out.
#include "ArtworkDrawing.h"
#include "PanelLayout.h"
#include "Pictures.h"

namespace
{
using namespace ArtworkDrawing;
using juce::Colour;
using juce::Point;
using juce::Rectangle;

// Light legend colour, used for the main label above each pot and for the MODE and BYPASS titles.
const Colour legendColour (0xffece8df);
const Colour scaleColour (0xffd9d6cf);
const Colour accent (0xffe0a040);

// Draws one pot's scale around its knob: a shadow under the skirt, eleven ticks with labels from 0
// to 10 spread evenly from potStartDegrees to potEndDegrees, and the pot's name above.
void drawPotScale (juce::Graphics& g, const PanelLayout::KnobPlace& pot)
{
    const auto centre = PanelLayout::knobCentre (pot.x, pot.y);
    const auto numberFont = condensed (5.4f);

    softShadow (g, centre.translated (0.6f, 1.4f), PanelLayout::potSkirtRadius + 2.2f, 0.6f);

    // jmap spreads the steps linearly, 27 degrees apart: step 0 gives -135, step 5 gives 0 and
    // step 10 gives 135.
    for (int step = 0; step <= 10; ++step)
    {
        const auto angle = juce::degreesToRadians (
            juce::jmap ((float) step, 0.0f, 10.0f, PanelLayout::potStartDegrees, PanelLayout::potEndDegrees));
        // Steps 0, 5 and 10 get a tick that reaches out to 27 rather than 25.6 and is drawn
        // thicker.
        const bool major = step % 5 == 0;
        g.setColour (scaleColour);
        g.drawLine ({ polar (centre, 23.2f, angle), polar (centre, major ? 27.0f : 25.6f, angle) },
                    major ? 0.9f : 0.6f);

        juce::String text (step);
        // A pot with an end legend shows it in place of 0 or 10, for example "FAST" and "SLOW" on
        // ATTACK.
        if (step == 0 && pot.lowEnd != nullptr)
            text = pot.lowEnd;
        if (step == 10 && pot.highEnd != nullptr)
            text = pot.highEnd;

        // Any label longer than two characters, such as "FAST", counts as a word. It sits further
        // out, at 33.5 rather than 31, in a smaller font, so it does not crowd the ticks. "10"
        // still uses the number font.
        const bool word = text.length() > 2;
        const auto radius = word ? 33.5f : 31.0f;
        legend (g, text, polar (centre, radius, angle), word ? condensed (4.8f) : numberFont, scaleColour, 0.45f);
    }

    legend (g, pot.name, centre.translated (0.0f, -40.0f), condensed (6.6f, true).withExtraKerningFactor (0.12f),
            legendColour);
}

void drawModeScale (juce::Graphics& g)
{
    // The Mode switch's legends sit on the same circle layout as the pots, but use detents instead
    // of a continuous scale.
    const auto centre = PanelLayout::knobCentre (PanelLayout::modeOrigin.x, PanelLayout::modeOrigin.y);
    softShadow (g, centre.translated (0.6f, 1.4f), PanelLayout::modeSkirtRadius + 2.5f, 0.6f);

    for (int position = 0; position < PanelLayout::modePositions; ++position)
    {
        // modeStartDegrees is -137.5, so the 12 detents run from -137.5 to 137.5 in 25-degree
        // steps and are centred on upright.
        const auto angle =
            juce::degreesToRadians (PanelLayout::modeStartDegrees + PanelLayout::modeStepDegrees * (float) position);
        // The last detent is the network page. It is drawn in the accent colour and labelled "NET"
        // in bold, while the others show their numbers 1 to 11.
        const bool network = position == PanelLayout::modePositions - 1;
        g.setColour (network ? accent : scaleColour);
        g.fillEllipse (Rectangle<float> (1.7f, 1.7f).withCentre (polar (centre, 21.3f, angle)));
        legend (g, network ? juce::String ("NET") : juce::String (position + 1), polar (centre, 28.0f, angle),
                condensed (network ? 4.8f : 5.4f, network), network ? accent : scaleColour, 0.45f);
    }

    legend (g, "MODE", centre.translated (0.0f, 28.5f), condensed (6.6f, true).withExtraKerningFactor (0.12f),
            legendColour);
}

// An unlit lamp window under each moved-by-hand lamp; the lit lamp covers it exactly.
void drawHandLampSockets (juce::Graphics& g)
{
    // Each socket sits exactly under a lamp rectangle of handLampSize, with a dark rim 0.8 units
    // wider. A thin highlight line runs just below its top edge.
    for (auto corner : PanelLayout::handLamps)
    {
        const auto lamp = Rectangle<float> (corner.x, corner.y, PanelLayout::handLampSize, PanelLayout::handLampSize);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle (lamp.expanded (0.8f), 1.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff4a1010), lamp.getTopLeft(), Colour (0xff200606),
                                                 lamp.getBottomRight(), false));
        g.fillRect (lamp);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawLine (lamp.getX() + 0.8f, lamp.getY() + 1.2f, lamp.getRight() - 0.8f, lamp.getY() + 1.2f, 0.5f);
    }
}

void drawRackEarsAndHandles (juce::Graphics& g)
{
    // Four slots, at the left and right ears and near the top and bottom of the panel.
    for (const float x : { 14.0f, 786.0f })
    {
        for (const float y : { 36.5f, 182.5f })
        {
            const auto slot = Rectangle<float> (16.0f, 10.0f).withCentre ({ x, y });
            g.setColour (Colour (0xff0b0c0d));
            g.fillRoundedRectangle (slot, 5.0f);
            g.setColour (juce::Colours::white.withAlpha (0.2f));
            g.drawLine (slot.getX() + 4.0f, slot.getBottom() + 0.3f, slot.getRight() - 4.0f, slot.getBottom() + 0.3f,
                        0.5f);
            // The last screw argument comes from the position, for example 0.35 + 0.14 + 0.73 =
            // 1.22 at (14, 36.5), so each of the four screws gets a different value.
            screw (g, { x - 1.5f, y }, 5.6f, 0.35f + x * 0.01f + y * 0.02f);
        }
    }

    // Polished handles, one each side, standing off the panel on two posts.
    for (const float x : { 45.0f, 755.0f })
    {
        // Two offset dark copies of the bar are filled before the chrome, which gives it a wider,
        // softer shadow behind a tighter one.
        const auto bar = Rectangle<float> (x - 6.0f, 26.0f, 12.0f, 167.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (bar.translated (3.0f, 4.0f).expanded (1.5f), 6.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (bar.translated (1.5f, 2.0f), 6.0f);

        juce::ColourGradient chrome (Colour (0xff4b4f55), bar.getX(), 0.0f, Colour (0xff3a3d42), bar.getRight(), 0.0f,
                                     false);
        chrome.addColour (0.18, Colour (0xffd7dbe0));
        chrome.addColour (0.34, Colour (0xfff7f8fa));
        chrome.addColour (0.5, Colour (0xffa3a8ae));
        chrome.addColour (0.75, Colour (0xff6d7278));
        g.setGradientFill (chrome);
        g.fillRoundedRectangle (bar, 6.0f);

        for (const float y : { bar.getY() + 9.0f, bar.getBottom() - 9.0f })
        {
            const auto post = Rectangle<float> (14.0f, 14.0f).withCentre ({ x, y });
            g.setColour (Colour (0xff2a2c30));
            g.fillEllipse (post.expanded (0.8f));
            screw (g, { x, y }, 4.2f, 0.8f + y * 0.03f);
        }
    }
}

void drawMeterBezel (juce::Graphics& g, bool overlay)
{
    // The bezel is 7 units wider and 6.5 taller on each side than the opening. For 326, 30, 148 by
    // 86 that gives 319, 23.5, 162 by 99.
    const auto opening = PanelLayout::meterOpening;
    const auto outer = opening.expanded (7.0f, 6.5f);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (outer.translated (0.8f, 1.6f).expanded (1.0f), 7.0f);

    juce::ColourGradient chrome (Colour (0xffeef0f3), outer.getX(), outer.getY(), Colour (0xff55595f), outer.getX(),
                                 outer.getBottom(), false);
    chrome.addColour (0.45, Colour (0xff9a9fa6));
    g.setGradientFill (chrome);
    g.fillRoundedRectangle (outer, 6.5f);

    const auto inner = outer.reduced (2.2f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff0c0d0f), inner.getX(), inner.getY(), Colour (0xff2b2e33),
                                             inner.getX(), inner.getBottom(), false));
    g.fillRoundedRectangle (inner, 5.0f);

    // The overlay skips the well because cutOpening clears that area anyway, and the face and
    // needle show through it.
    if (! overlay)
    {
        // The empty meter well, seen whenever no face is shown.
        g.setGradientFill (juce::ColourGradient (Colour (0xff050506), opening.getCentreX(), opening.getY(),
                                                 Colour (0xff1b1c1f), opening.getCentreX(), opening.getBottom(),
                                                 false));
        g.fillRoundedRectangle (opening, PanelLayout::meterOpeningCorner);
    }

    // A lit chamfer along the lower lip of the opening.
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.drawLine (opening.getX() + 4.0f, opening.getBottom() + 0.6f, opening.getRight() - 4.0f,
                opening.getBottom() + 0.6f, 0.5f);
}

// The opening throws a shadow onto the face from its upper and left edges.
void drawOpeningShadow (juce::Graphics& g)
{
    const auto opening = PanelLayout::meterOpening;
    // Eight rings, each inset 0.35 further and fading from alpha 0.16 at the first to 0.02 at the
    // eighth. A negative top trim pushes every ring's top edge back up, so the ring bunches
    // against the top edge. The bottom trim lifts every ring off the lower lip.
    for (int i = 0; i < 8; ++i)
    {
        const auto inset = 0.35f * (float) i;
        g.setColour (juce::Colours::black.withAlpha (0.16f * (1.0f - (float) i / 8.0f)));
        g.drawRoundedRectangle (opening.reduced (inset).withTrimmedTop (-0.6f * (float) i).withTrimmedBottom (0.3f),
                                PanelLayout::meterOpeningCorner, 0.5f);
    }
}

void drawBadge (juce::Graphics& g)
{
    // The badge text, its accent rule and the maker line are all centred on this x. The rule spans
    // 394 to 498.
    const auto centreX = 446.0f;
    legend (g, "Vellmorin", { centreX, 157.0f }, serif (19.0f, true).withExtraKerningFactor (0.04f), legendColour,
            0.6f);
    g.setColour (accent);
    g.fillRect (Rectangle<float> (centreX - 52.0f, 170.0f, 104.0f, 0.8f));
    legend (g, "STEREO PROGRAM COMPRESSOR", { centreX, 177.5f }, condensed (5.2f).withExtraKerningFactor (0.22f),
            scaleColour, 0.45f);
    legend (g, "KANDROSSA", { centreX, 203.0f }, sans (6.0f, true).withExtraKerningFactor (0.45f), legendColour, 0.5f);

    // Centre of the bypass lamp's square. The BYPASS title and the shadow are placed relative to
    // it.
    const auto bypassCentre =
        PanelLayout::bypassOrigin.translated (PanelLayout::bypassSize * 0.5f, PanelLayout::bypassSize * 0.5f);
    legend (g, "BYPASS", bypassCentre.translated (0.0f, -36.5f), condensed (6.6f, true).withExtraKerningFactor (0.12f),
            legendColour);
    softShadow (g, bypassCentre.translated (0.5f, 1.5f), 31.5f, 0.7f);

    // The power lamp, lit: the panel shows a unit that is switched on.
    const Point<float> power (730.0f, 206.0f);
    legend (g, "POWER", power.translated (0.0f, -8.0f), condensed (4.8f, true).withExtraKerningFactor (0.15f),
            scaleColour, 0.45f);
    g.setColour (juce::Colour (0xff15161a));
    g.fillEllipse (Rectangle<float> (6.4f, 6.4f).withCentre (power));
    // Radial glow reaching its clear end colour 7 units out, so the 14-unit circle it fills fades
    // to nothing at its rim around the dark 6.4-unit lamp body.
    juce::ColourGradient glow (Colour (0xffffe6b0), power, Colour (0x00ff9a20), power.translated (7.0f, 0.0f), true);
    glow.addColour (0.3, Colour (0xffffa63a));
    glow.addColour (0.5, Colour (0x66ff8a10));
    g.setGradientFill (glow);
    g.fillEllipse (Rectangle<float> (14.0f, 14.0f).withCentre (power));
}

void drawEdges (juce::Graphics& g)
{
    // Bright top and left lines and dark bottom and right lines give the plate a raised edge,
    // drawn in base units across the full width and height.
    g.setColour (juce::Colours::white.withAlpha (0.28f));
    g.fillRect (Rectangle<float> (0.0f, 0.0f, baseWidth, 0.6f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (Rectangle<float> (0.0f, 0.0f, 0.6f, baseHeight));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (Rectangle<float> (0.0f, baseHeight - 0.8f, baseWidth, 0.8f));
    g.fillRect (Rectangle<float> (baseWidth - 0.6f, 0.0f, 0.6f, baseHeight));
}

// Makes the overlay clear where the opening is, with a smooth edge: the opening is rendered
// as a mask and each pixel keeps only the part of its alpha the mask leaves.
void cutOpening (juce::Image& image, const juce::AffineTransform& transform)
{
    // The mask starts cleared, and the opening is filled with the same transform as the panel. Its
    // anti-aliased edge pixels therefore hold partial coverage.
    juce::Image mask (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        juce::Path opening;
        opening.addRoundedRectangle (PanelLayout::meterOpening, PanelLayout::meterOpeningCorner);
        g.fillPath (opening, transform);
    }

    // Only pixels near the opening are visited. The extra 2 units take in the soft edge, and the
    // intersection keeps the loop inside the image.
    const auto area = PanelLayout::meterOpening.expanded (2.0f)
                          .transformedBy (transform)
                          .getSmallestIntegerContainer()
                          .getIntersection (image.getBounds());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData coverage (mask, juce::Image::BitmapData::readOnly);
    // Full coverage (255) makes a pixel fully clear, and a coverage of 128 keeps about half its
    // alpha. Uncovered pixels are left alone.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto covered = coverage.getPixelColour (x, y).getAlpha(); covered > 0)
                pixels.setPixelColour (
                    x, y, pixels.getPixelColour (x, y).withMultipliedAlpha (1.0f - (float) covered / 255.0f));
}

// Renders the plate or the overlay at 1600 pixels wide. The plate is opaque RGB, and the overlay
// is ARGB so that cutOpening can make part of it clear.
juce::Image drawPanel (int pixelHeight, bool overlay)
{
    constexpr int pixelWidth = 1600;
    juce::Image image (overlay ? juce::Image::ARGB : juce::Image::RGB, pixelWidth, pixelHeight, true);
    // Base units map to pixels, for example 1600 / baseWidth horizontally and pixelHeight /
    // baseHeight vertically. The two scales can differ slightly because the two heights differ.
    const auto transform =
        juce::AffineTransform::scale ((float) pixelWidth / baseWidth, (float) pixelHeight / baseHeight);
    {
        juce::Graphics g (image);
        // The brushed metal is drawn at pixel size before the transform is added, so it fills the
        // image exactly. Everything after it is drawn in base units.
        g.drawImageAt (brushedMetal (pixelWidth, pixelHeight, Colour (0xff3d4045), 0.028f, 7u), 0, 0);
        g.addTransform (transform);

        drawEdges (g);
        drawRackEarsAndHandles (g);
        // Both variants share all the drawing steps. Only the bezel's well and the steps after
        // this block depend on overlay.
        drawMeterBezel (g, overlay);
        for (const auto& pot : PanelLayout::pots)
            drawPotScale (g, pot);
        drawModeScale (g);
        drawHandLampSockets (g);
        drawBadge (g);
    }

    if (overlay)
    {
        // The shadow must come after the cut, because cutting afterwards would erase it inside the
        // opening.
        cutOpening (image, transform);
        juce::Graphics g (image);
        g.addTransform (transform);
        drawOpeningShadow (g);
    }
    return image;
}
}   // namespace

juce::Image Pictures::frontPlate()
{
    // The plate variant, 437 pixels tall and with the meter well drawn in.
    return drawPanel (437, false);
}

juce::Image Pictures::frameOverlay()
{
    // The overlay variant, 438 pixels tall, with the opening cut clear and its shadow drawn over
    // the cut.
    return drawPanel (438, true);
}
