/*
 * Draws the pieces of product artwork with JUCE: DejaVu fonts, a brushed-metal texture, screw
 * heads with soft shadows and centred legends, and writes finished images as PNG or JPEG. Noise is
 * a xorshift generator seeded by the caller, so brushedMetal gives the same pixels for the same
 * seed and size. Each texture row mixes two blurred noise streaks, a row offset, per-pixel grain
 * and a diagonal sheen, then scales the base colour. screw paints its shadow first and the head
 * and recess over it. typefacesAvailable lets a caller check the fonts before drawing.
 */
#include "ArtworkDrawing.h"

#include <cmath>
#include <vector>

namespace ArtworkDrawing
{
namespace
{
// typefacesAvailable requires each of these three families to be installed with a Bold style.
const char* const sansName = "DejaVu Sans";
const char* const serifName = "DejaVu Serif";
const char* const monoName = "DejaVu Sans Mono";

// Running mean over 2 * radius + 1 samples, the ends clamped: a cheap blur along the grain.
void boxBlur (std::vector<float>& values, int radius)
{
    // The sum is primed with the window centred on index 0, clamped, so the first sample repeats;
    // with radius 1 and values {a, b, c}, values[0] becomes (a + a + b) / 3.
    const auto count = (int) values.size();
    // A copy is needed because values is overwritten while the window still reads the originals.
    std::vector<float> source (values);
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += source[(size_t) juce::jlimit (0, count - 1, i)];

    const auto window = (float) (2 * radius + 1);
    for (int i = 0; i < count; ++i)
    {
        values[(size_t) i] = sum / window;
        // Slides the window one step: the sample entering at i + radius + 1 is added and the one
        // leaving at i - radius dropped, both clamped so the end samples repeat.
        sum += source[(size_t) juce::jlimit (0, count - 1, i + radius + 1)];
        sum -= source[(size_t) juce::jlimit (0, count - 1, i - radius)];
    }
}
}   // namespace

juce::Font sans (float height, bool bold)
{
    // The style is chosen by typeface style name, Book for the regular weight.
    return juce::Font (sansName, bold ? "Bold" : "Book", height);
}

juce::Font condensed (float height, bool bold)
{
    // Squeezed rather than the condensed cut, which only Debian's fonts-dejavu-extra carries.
    return sans (height, bold).withHorizontalScale (0.84f);
}

juce::Font mono (float height, bool bold)
{
    return juce::Font (monoName, bold ? "Bold" : "Book", height);
}

juce::Font serif (float height, bool bold)
{
    return juce::Font (serifName, bold ? "Bold" : "Book", height);
}

bool typefacesAvailable()
{
    // Only Bold is checked; the families are looked up by name, so any one missing fails the
    // check.
    for (const auto* name : { sansName, serifName, monoName })
        if (! juce::Font::findAllTypefaceStyles (name).contains ("Bold"))
            return false;
    return true;
}

float Noise::next()
{
    // xorshift32: plenty for texture and the same on every machine.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The low 24 bits over 0x7fffff, less 1, spread the result from -1 to just above 1; low bits
    // of 0x7fffff give 0.
    return (float) (state & 0xffffffu) / (float) 0x7fffff - 1.0f;
}

juce::Image brushedMetal (int width, int height, juce::Colour base, float grain, std::uint32_t seed)
{
    // The image is not cleared because every pixel is written below.
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    Noise noise (seed);

    std::vector<float> streak ((size_t) width);
    std::vector<float> longStreak ((size_t) width);
    const float baseR = base.getFloatRed(), baseG = base.getFloatGreen(), baseB = base.getFloatBlue();

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The order of noise.next calls fixes every pixel for a seed; reordering them changes
            // the whole image.
            streak[(size_t) x] = noise.next();
            longStreak[(size_t) x] = noise.next();
        }
        // Window of 13 samples for fine grain and 121 for broad streaks; the longer average varies
        // less, and v weights it 6.0 against 2.2.
        boxBlur (streak, 6);
        boxBlur (longStreak, 60);
        // One offset per row, within plus or minus 0.35 before grain scales it, shifts the whole
        // row.
        const float rowOffset = noise.next() * 0.35f;
        const float fy = (float) y / (float) height;

        for (int x = 0; x < width; ++x)
        {
            const float fx = (float) x / (float) width;
            // A broad sheen running diagonally, brighter towards the upper left.
            const float sheen = 0.06f * std::cos ((fx * 1.7f + fy * 0.9f) * pi) - 0.03f * fy;
            const float fine = noise.next() * 0.25f;
            const float v =
                grain * (2.2f * streak[(size_t) x] + 6.0f * longStreak[(size_t) x] + rowOffset + fine) + sheen;
            // v multiplies the base colour: v = 0.1 brightens each channel by 10 percent, clamped
            // to 0 to 1.
            const auto scale = 1.0f + v;
            pixels.setPixelColour (x, y,
                                   juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, baseR * scale),
                                                                juce::jlimit (0.0f, 1.0f, baseG * scale),
                                                                juce::jlimit (0.0f, 1.0f, baseB * scale), 1.0f));
        }
    }
    return image;
}

void legend (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, const juce::Font& font,
             juce::Colour colour, float shadowAlpha)
{
    // One font height of padding is added to the text width, and the box is 1.4 heights tall.
    const auto width = font.getStringWidthFloat (text) + font.getHeight();
    const auto area = juce::Rectangle<float> (width, font.getHeight() * 1.4f).withCentre (centre);
    g.setFont (font);
    if (shadowAlpha > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (shadowAlpha));
        // The shadow copy sits 6 percent of the font height lower and is drawn before the text so
        // the text covers it.
        g.drawText (text, area.translated (0.0f, font.getHeight() * 0.06f), juce::Justification::centred, false);
    }
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float angleRadians)
{
    // Angle 0 points up and angles turn clockwise on screen: polar (c, r, pi / 2) is (c.x + r,
    // c.y).
    return { centre.x + radius * std::sin (angleRadians), centre.y - radius * std::cos (angleRadians) };
}

void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    // The shadow is offset right and down and wider than the head, so it shows around the lower
    // right.
    softShadow (g, centre.translated (radius * 0.15f, radius * 0.3f), radius * 1.35f, 0.55f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeceff2), head.getTopLeft(), juce::Colour (0xff5c6066),
                                             head.getBottomRight(), false));
    g.fillEllipse (head);
    // The dome is inset by 14 percent of the radius and uses a radial gradient lit from its upper
    // left.
    const auto dome = head.reduced (radius * 0.14f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc9cdd2),
                                             dome.getCentre().translated (-radius * 0.3f, -radius * 0.4f),
                                             juce::Colour (0xff6e737a), dome.getBottomRight(), true));
    g.fillEllipse (dome);

    // The cross of the drive recess: dark walls with a lit lower edge.
    for (int arm = 0; arm < 2; ++arm)
    {
        // Two arms a quarter turn apart make the cross; each runs through the centre, 0.62 of the
        // radius each side.
        const auto angle = slotAngle + (float) arm * pi * 0.5f;
        const auto a = polar (centre, radius * 0.62f, angle);
        const auto b = polar (centre, radius * 0.62f, angle + pi);
        g.setColour (juce::Colour (0xff1e2024));
        g.drawLine ({ a, b }, radius * 0.22f);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawLine ({ a.translated (0.0f, radius * 0.1f), b.translated (0.0f, radius * 0.1f) }, radius * 0.05f);
    }
}

void softShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float alpha)
{
    // Radial from centre to transparent at radius; the stop at 0.55 keeps 55 percent of the alpha
    // there.
    juce::ColourGradient gradient (juce::Colours::black.withAlpha (alpha), centre, juce::Colours::transparentBlack,
                                   centre.translated (radius, 0.0f), true);
    gradient.addColour (0.55, juce::Colours::black.withAlpha (alpha * 0.55f));
    g.setGradientFill (gradient);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so the old file is removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // Returns false if the file could not be opened or the encoder failed.
    return out.openedOk() && png.writeImageToStream (image, out);
}

bool writeJpeg (const juce::Image& image, const juce::File& file, float quality)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::JPEGImageFormat jpeg;
    // JUCE takes JPEG quality from 0 to 1.
    jpeg.setQuality (quality);
    return out.openedOk() && jpeg.writeImageToStream (image, out);
}
}   // namespace ArtworkDrawing
