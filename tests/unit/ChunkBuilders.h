#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Byte blocks for the loaders' tests: the framework's host state wrapper around any text,
// and noise.
namespace ChunkBuilders
{
// "VC2!" little-endian, the declared length (the text's own when negative), the text and a NUL.
inline juce::MemoryBlock wrapped (const std::string& text, int declaredLength = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (declaredLength < 0 ? (int) text.size() : declaredLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock garbage (size_t size, juce::int64 seed)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);
    random.fillBitsRandomly (block.getData(), block.getSize());
    return block;
}
}   // namespace ChunkBuilders
