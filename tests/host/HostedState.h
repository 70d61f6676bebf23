#pragma once

#include "PluginHost.h"

// The plug-in's own state chunk as a host's session holds it. JUCE's hosting wraps a
// plug-in's chunk in a format of its own (an XML element with the VST3 component state in
// base64; an fxb bank for VST2); these reach the plug-in's own chunk the way a host's
// session does: the VST3 component state, the VST2 bank chunk. Message thread.
namespace HostedState
{
// A state chunk with the given children inside "Root", wrapped as the plug-in writes it.
juce::MemoryBlock chunkWith (const juce::String& children);

juce::MemoryBlock current (juce::AudioPluginInstance& instance, PluginHost::Format format);
void restore (juce::AudioPluginInstance& instance, PluginHost::Format format, const juce::MemoryBlock& chunk);

// The text of a child of the chunk's "Root" ("Knob3", "DualMono"), or a marker saying
// why there is none.
juce::String childText (const juce::MemoryBlock& chunk, const juce::String& name);
juce::String knobText (const juce::MemoryBlock& chunk, int index);
}   // namespace HostedState
