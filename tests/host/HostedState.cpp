/*
 * Reaches the plug-in's own state chunk beneath JUCE's hosting wrappers: for VST2 through the
 * effect's dispatcher, for VST3 through the XML wrapper that JUCE's getStateInformation and
 * setStateInformation use. For each format, current and restore undo each other. chunkWith builds
 * a chunk the way the plug-in writes it, and childText and knobText read one child back from a
 * chunk.
 */
#include "HostedState.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using Format = PluginHost::Format;

namespace
{
// Only meaningful for a VST2 instance: for it, getPlatformSpecificData gives the AEffect the
// dispatcher calls need.
Vst2::AEffect* vst2Effect (juce::AudioPluginInstance& instance)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    return static_cast<Vst2::AEffect*> (instance.getPlatformSpecificData());
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
}   // namespace

juce::MemoryBlock HostedState::chunkWith (const juce::String& children)
{
    const auto root = juce::parseXML ("<Root>" + children + "</Root>");
    juce::MemoryBlock chunk;
    // Children that do not parse as XML give an empty chunk rather than a failure.
    if (root != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*root, chunk);
    return chunk;
}

juce::MemoryBlock HostedState::current (juce::AudioPluginInstance& instance, Format format)
{
    if (format == Format::vst2)
    {
        auto* effect = vst2Effect (instance);
        void* data = nullptr;
        // effGetChunk hands back a pointer into the plug-in's memory, so its bytes are copied out
        // before the next call can change them.
        const auto size = effect->dispatcher (effect, Vst2::effGetChunk, 0, 0, &data, 0.0f);
        return data != nullptr && size > 0 ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
    }

    juce::MemoryBlock hostChunk;
    instance.getStateInformation (hostChunk);
    juce::MemoryBlock componentState;
    // A missing wrapper or a missing IComponent child leaves the returned block empty.
    if (const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int) hostChunk.getSize()))
        if (auto* component = wrapper->getChildByName ("IComponent"))
            componentState.fromBase64Encoding (component->getAllSubText());
    return componentState;
}

void HostedState::restore (juce::AudioPluginInstance& instance, Format format, const juce::MemoryBlock& chunk)
{
    if (format == Format::vst2)
    {
        auto* effect = vst2Effect (instance);
        effect->dispatcher (effect, Vst2::effSetChunk, 0, (Vst2::VstIntPtr) chunk.getSize(),
                            const_cast<void*> (chunk.getData()), 0.0f);
        return;
    }

    // Builds the same wrapper that current unpacks, so restoring a taken chunk gives it back
    // unchanged.
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock hostChunk;
    juce::AudioProcessor::copyXmlToBinary (wrapper, hostChunk);
    instance.setStateInformation (hostChunk.getData(), (int) hostChunk.getSize());
}

juce::String HostedState::childText (const juce::MemoryBlock& chunk, const juce::String& name)
{
    const auto root = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    // The two markers tell an unreadable chunk apart from a missing child.
    if (root == nullptr)
        return "<no state>";
    if (auto* child = root->getChildByName (name))
        return child->getAllSubText();
    return "<missing>";
}

juce::String HostedState::knobText (const juce::MemoryBlock& chunk, int index)
{
    // Index 3, for example, reads the child "Knob3".
    return childText (chunk, "Knob" + juce::String (index));
}
