#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pictures of the windows the tests open, for a person to look at: next to the test log, or
// in the folder VELLMORIN_SNAPSHOTS names.
namespace WindowSnapshots
{
inline void save (const juce::Image& image, const juce::String& name)
{
    const auto named = juce::SystemStats::getEnvironmentVariable ("VELLMORIN_SNAPSHOTS", {});
    const auto folder =
        named.isNotEmpty()
            ? juce::File (named)
            : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vellmorin-snapshots");
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile (name + ".png"));
    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

inline void save (juce::Component& component, const juce::String& name)
{
    save (component.createComponentSnapshot (component.getLocalBounds()), name);
}
}   // namespace WindowSnapshots
