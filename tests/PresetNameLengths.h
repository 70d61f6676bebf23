#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

#include <vector>

// Preset names around the longest file name the usual file systems take (255 bytes), in
// letters of one byte and of two: with ".fxb" they are taken up to 255 bytes, refused from 256.
namespace PresetNameLengths
{
struct Case
{
    const char* what;
    juce::String stem;   // the name without ".fxb"
    bool taken;
};

inline std::vector<Case> cases()
{
    const auto letters = [] (int count) { return juce::String::repeatedString ("a", count); };
    const auto umlauts = [] (int count)
    { return juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), count); };
    return {
        { "230 bytes", letters (226), true },
        { "238 bytes", letters (234), true },
        { "244 bytes", letters (240), true },
        { "255 bytes", letters (251), true },
        { "254 bytes in 129 letters", umlauts (125), true },
        { "256 bytes", letters (252), false },
        { "256 bytes in 130 letters", umlauts (126), false },
    };
}

// Whether the folder's file system takes names of 255 bytes at most, as the cases assume.
inline bool holdTrueIn (const juce::File& folder)
{
    return ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX) == 255;
}
}   // namespace PresetNameLengths
