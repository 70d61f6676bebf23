#pragma once

#include <juce_graphics/juce_graphics.h>

// The one table of the embedded front-panel pictures. Every picture is decoded from the
// binary data compiled into the plug-in.
namespace Artwork
{
    enum class Id
    {
        bypassLampLit,
        bypassLampUnlit
    };

    struct Entry
    {
        const char* data;
        int size;
    };

    Entry getEntry (Id id);
    juce::Image load (Id id);
}
