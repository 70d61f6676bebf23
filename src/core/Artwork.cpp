#include "Artwork.h"

#include "VellmorinArtworkData.h"

Artwork::Entry Artwork::getEntry (Id id)
{
    switch (id)
    {
        case Id::bypassLampLit:   return { VellmorinArtworkData::bypass_on_png, VellmorinArtworkData::bypass_on_pngSize };
        case Id::bypassLampUnlit: return { VellmorinArtworkData::bypass_off_png, VellmorinArtworkData::bypass_off_pngSize };
    }
    return { nullptr, 0 };
}

juce::Image Artwork::load (Id id)
{
    const auto entry = getEntry (id);
    if (entry.data == nullptr || entry.size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom (entry.data, (size_t) entry.size);
}
