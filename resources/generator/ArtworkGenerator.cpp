// Draws the plug-in's front-panel pictures and writes them as PNG files into the folder
// given on the command line. Run at build time; the plug-in embeds the results.
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
constexpr int lampSize = 236;

// A round panel lamp in a chrome bezel; lit lamps glow amber, unlit ones show dark glass.
juce::Image drawLamp (bool lit)
{
    juce::Image image (juce::Image::ARGB, lampSize, lampSize, true);
    juce::Graphics g (image);
    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) lampSize, (float) lampSize);
    const auto centre = bounds.getCentre();

    auto bezel = bounds.reduced (6.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe6e6e6), bezel.getTopLeft(),
                                             juce::Colour (0xff3a3a3a), bezel.getBottomRight(), false));
    g.fillEllipse (bezel);

    auto ring = bezel.reduced (14.0f);
    g.setColour (juce::Colour (0xff151515));
    g.fillEllipse (ring);

    auto glass = ring.reduced (8.0f);
    const auto core = lit ? juce::Colour (0xffffd27a) : juce::Colour (0xff4a2a10);
    const auto edge = lit ? juce::Colour (0xffd9530f) : juce::Colour (0xff1c0f06);
    g.setGradientFill (juce::ColourGradient (core, centre, edge, glass.getTopLeft(), true));
    g.fillEllipse (glass);

    auto highlight = glass.reduced (glass.getWidth() * 0.22f).withTrimmedBottom (glass.getHeight() * 0.3f)
                                                                .translated (-glass.getWidth() * 0.08f, -glass.getHeight() * 0.12f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.55f : 0.25f), highlight.getTopLeft(),
                                             juce::Colours::transparentWhite, highlight.getBottomLeft(), false));
    g.fillEllipse (highlight);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: VellmorinArtworkGenerator <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const bool ok = writePng (drawLamp (true), folder.getChildFile ("bypass_on.png"))
                 && writePng (drawLamp (false), folder.getChildFile ("bypass_off.png"));
    if (! ok)
        std::cerr << "writing the pictures failed\n";
    return ok ? 0 : 1;
}
