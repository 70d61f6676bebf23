#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Drawing helpers shared by every picture of the generator. The panel pictures are laid out
// in the editor's base units (an 800 by 219 window per row) and drawn through a transform to
// the pixel size of each picture, so everything lines up with where the editor places it.
namespace ArtworkDrawing
{
constexpr float pi = juce::MathConstants<float>::pi;

// Base units of one panel row.
constexpr float baseWidth = 800.0f;
constexpr float baseHeight = 219.0f;

// The typefaces of the artwork (Debian's fonts-dejavu-core); the generator refuses to run
// without them, since a panel without its legends would still build and nobody would notice.
juce::Font sans (float height, bool bold = false);
juce::Font condensed (float height, bool bold = false);
juce::Font serif (float height, bool bold = false);
juce::Font mono (float height, bool bold = false);
bool typefacesAvailable();

// A pseudo-random source that gives the same pictures on every build.
class Noise
{
public:
    explicit Noise (std::uint32_t seed) : state (seed * 2654435761u + 1u) {}
    float next();   // uniform in -1 .. 1

private:
    std::uint32_t state;
};

// Brushed metal: fine horizontal grain over a base colour, with a slow change of brightness
// across the plate the way a real sheet catches the light.
juce::Image brushedMetal (int width, int height, juce::Colour base, float grain, std::uint32_t seed);

// Text with a soft shadow below it, the way silk-screened legends sit on anodised metal.
void legend (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, const juce::Font& font,
             juce::Colour colour, float shadowAlpha = 0.55f);

// A point at an angle measured clockwise from straight up.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angleRadians);

// A cross-head screw seen from the front, lit from above.
void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

// A soft round shadow, denser in the middle.
void softShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float alpha);

// PNG of ARGB images keeps their alpha; RGB images are written without it.
bool writePng (const juce::Image& image, const juce::File& file);
bool writeJpeg (const juce::Image& image, const juce::File& file, float quality);
}   // namespace ArtworkDrawing
