// The host's session through the built binaries: the state chunk a host stores and restores,
// and the parameters it reads back.

#include "HostedPlugins.h"
#include "TestEnvironment.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <array>

using Format = PluginHost::Format;

namespace
{
constexpr int knobCount = 20;

juce::MemoryBlock stateChunk (const juce::String& children)
{
    const auto root = juce::parseXML ("<Root>" + children + "</Root>");
    juce::MemoryBlock chunk;
    if (root != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*root, chunk);
    return chunk;
}

// Values on the knobs' grid (steps of 0.01, the Mode knob in whole programs).
juce::MemoryBlock stateWithDistinctValues()
{
    juce::String children;
    for (int i = 0; i < knobCount; ++i)
    {
        const auto value = (i == 2 || i == 19) ? juce::String (i % 12) : juce::String (0.05 * (i + 1), 2);
        children << "<Knob" << i << ">" << value << "</Knob" << i << ">";
    }
    return stateChunk (children + "<AutoGain>1</AutoGain><DualMono>0</DualMono>");
}

juce::MemoryBlock stateWithAllKnobsAt (const juce::String& value)
{
    juce::String children;
    for (int i = 0; i < knobCount; ++i)
        children << "<Knob" << i << ">" << value << "</Knob" << i << ">";
    return stateChunk (children);
}

// JUCE's hosting wraps a plug-in's chunk in a format of its own (an XML element with the
// VST3 component state in base64; an fxb bank for VST2). These reach the plug-in's own chunk
// the way a host's session does: the VST3 component state, the VST2 bank chunk.
Vst2::AEffect* vst2Effect (juce::AudioPluginInstance& instance)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    return static_cast<Vst2::AEffect*> (instance.getPlatformSpecificData());
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

juce::MemoryBlock currentState (juce::AudioPluginInstance& instance, Format format)
{
    if (format == Format::vst2)
    {
        auto* effect = vst2Effect (instance);
        void* data = nullptr;
        const auto size = effect->dispatcher (effect, Vst2::effGetChunk, 0, 0, &data, 0.0f);
        return data != nullptr && size > 0 ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
    }

    juce::MemoryBlock hostChunk;
    instance.getStateInformation (hostChunk);
    juce::MemoryBlock componentState;
    if (const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int) hostChunk.getSize()))
        if (auto* component = wrapper->getChildByName ("IComponent"))
            componentState.fromBase64Encoding (component->getAllSubText());
    return componentState;
}

void restoreState (juce::AudioPluginInstance& instance, Format format, const juce::MemoryBlock& chunk)
{
    if (format == Format::vst2)
    {
        auto* effect = vst2Effect (instance);
        effect->dispatcher (effect, Vst2::effSetChunk, 0, (Vst2::VstIntPtr) chunk.getSize(),
                            const_cast<void*> (chunk.getData()), 0.0f);
        return;
    }

    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock hostChunk;
    juce::AudioProcessor::copyXmlToBinary (wrapper, hostChunk);
    instance.setStateInformation (hostChunk.getData(), (int) hostChunk.getSize());
}

juce::String knobText (const juce::MemoryBlock& chunk, int index)
{
    const auto root = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (root == nullptr)
        return "<no state>";
    if (auto* knob = root->getChildByName ("Knob" + juce::String (index)))
        return knob->getAllSubText();
    return "<missing>";
}

// The settings a new instance reads, whatever its number: a wrapper may delete the previous
// instance later on its own message thread, and until then the new one is not instance 1.
void writeInstanceSettings (bool zeroPreset)
{
    for (int number = 1; number <= 4; ++number)
    {
        const auto folder = TestEnvironment::productFolder().getChildFile (juce::String (number));
        folder.createDirectory();
        folder.getChildFile ("GuiSettings.txt")
            .replaceWithText (juce::String ("Size = 0.1;\r\nKnob Resolution = 0;\r\nSerial = ;\r\nFPS = 30;\r\nZeroPreset = ")
                              + (zeroPreset ? "1" : "0") + ";\r\nMonoMode = 0;\r\n");
    }
}

class HostedStateTest : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        const auto failure = HostedPlugins::scanFailure (GetParam());
        ASSERT_TRUE (failure.isEmpty()) << failure;
        TestEnvironment::clearProductFolder();
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        auto& host = HostedPlugins::get (GetParam());
        auto instance = host.createInstance();
        EXPECT_NE (instance, nullptr) << host.error();
        return instance;
    }
};

TEST_P (HostedStateTest, AStateRestoredIntoAFreshInstanceGivesTheSameChunk)
{
    auto first = create();
    ASSERT_NE (first, nullptr);
    const auto original = stateWithDistinctValues();
    restoreState (*first, GetParam(), original);
    const auto taken = currentState (*first, GetParam());

    for (int i = 0; i < knobCount; ++i)
        EXPECT_NEAR (knobText (taken, i).getDoubleValue(), knobText (original, i).getDoubleValue(), 1.0e-6)
            << "knob " << i << ": " << knobText (taken, i);

    first.reset();
    auto second = create();
    ASSERT_NE (second, nullptr);
    restoreState (*second, GetParam(), taken);
    PluginHost::pumpMessages (100);

    EXPECT_EQ (currentState (*second, GetParam()), taken);
}

TEST_P (HostedStateTest, ParametersShowTheRestoredValuesAndTheControlNumbers)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    const auto state = stateWithDistinctValues();
    restoreState (*instance, GetParam(), state);
    PluginHost::pumpMessages (100);

    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), 16);

    for (const int index : { 0, 3, 7, 9, 15 })
    {
        SCOPED_TRACE ("parameter " + std::to_string (index));
        EXPECT_NEAR (parameters[index]->getValue(), 0.05 * (index + 1), 1.0e-6);
    }

    // Hosts show the control's number for the first eight, nothing for the others.
    EXPECT_EQ (parameters[3]->getCurrentValueAsText(), "3");
    EXPECT_EQ (parameters[12]->getCurrentValueAsText(), "");
}

// An all-zero state is what a host hands over before anything was set; with the zero-preset
// setting on it must not wipe the settings, with it off it is applied like any other.
TEST_P (HostedStateTest, TheZeroPresetSettingDecidesAboutAnAllZeroState)
{
    for (const bool zeroPreset : { true, false })
    {
        SCOPED_TRACE (zeroPreset ? "zero preset on" : "zero preset off");
        TestEnvironment::clearProductFolder();
        writeInstanceSettings (zeroPreset);

        auto instance = create();
        ASSERT_NE (instance, nullptr);
        const auto before = stateWithAllKnobsAt ("0.5");
        restoreState (*instance, GetParam(), before);

        const auto zeros = stateWithAllKnobsAt ("0");
        restoreState (*instance, GetParam(), zeros);

        EXPECT_EQ (knobText (currentState (*instance, GetParam()), 4), zeroPreset ? "0.5" : "0");
    }
}

TEST_P (HostedStateTest, ChunksThatAreNoStateChangeNothing)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    const auto state = stateWithDistinctValues();
    restoreState (*instance, GetParam(), state);
    const auto expected = currentState (*instance, GetParam());

    juce::MemoryBlock garbage (10 * 1024 * 1024);
    juce::Random random (7);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    juce::MemoryBlock truncated (state.getData(), state.getSize() / 2);
    const juce::MemoryBlock notXml ("not a state at all", 18);

    const std::array<const juce::MemoryBlock*, 3> chunks { &garbage, &truncated, &notXml };
    for (const auto* chunk : chunks)
        restoreState (*instance, GetParam(), *chunk);
    restoreState (*instance, GetParam(), {});

    EXPECT_EQ (currentState (*instance, GetParam()), expected);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedStateTest, testing::Values (Format::vst3, Format::vst2),
                          HostedPlugins::testName);
} // namespace
