#pragma once

#include <juce_core/juce_core.h>

#include <string>

// A large preset library for the benchmarks: 1,000 preset files of about a saved preset's size
// and 100 empty folders, written into a preset root.
namespace PresetLibrary
{
constexpr int presetCount = 1000;
constexpr int folderCount = 100;
constexpr size_t presetBytes = 700;   // about what a saved preset holds

// A bank header and settings-like bytes, different per preset.
inline std::string presetContents (int number)
{
    std::string bytes ("CcnK\0\0\x02\xb4"
                       "FBCh",
                       12);
    juce::Random random (number);
    while (bytes.size() < presetBytes)
        bytes.push_back ((char) random.nextInt (256));
    return bytes;
}

inline bool fill (const juce::File& root)
{
    for (int i = 0; i < folderCount; ++i)
        if (! root.getChildFile ("Folder " + juce::String (i).paddedLeft ('0', 3)).createDirectory().wasOk())
            return false;

    for (int i = 0; i < presetCount; ++i)
    {
        const auto bytes = presetContents (i);
        if (! root.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".fxb")
                  .replaceWithData (bytes.data(), bytes.size()))
            return false;
    }
    return true;
}
}   // namespace PresetLibrary
