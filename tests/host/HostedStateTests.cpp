// The host's session through the built binaries: the state chunk a host stores and restores,
// and the parameters it reads back.

#include "HostedFormatTest.h"
#include "HostedState.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
constexpr int knobCount = 20;

// Values on the knobs' grid (steps of 0.01, the Mode knob in whole programs).
juce::MemoryBlock stateWithDistinctValues()
{
    juce::String children;
    for (int i = 0; i < knobCount; ++i)
    {
        const auto value = (i == 2 || i == 19) ? juce::String (i % 12) : juce::String (0.05 * (i + 1), 2);
        children << "<Knob" << i << ">" << value << "</Knob" << i << ">";
    }
    return HostedState::chunkWith (children + "<AutoGain>1</AutoGain><DualMono>0</DualMono>");
}

juce::MemoryBlock stateWithAllKnobsAt (const juce::String& value)
{
    juce::String children;
    for (int i = 0; i < knobCount; ++i)
        children << "<Knob" << i << ">" << value << "</Knob" << i << ">";
    return HostedState::chunkWith (children);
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
            .replaceWithText (
                juce::String ("Size = 0.1;\r\nKnob Resolution = 0;\r\nSerial = ;\r\nFPS = 30;\r\nZeroPreset = ")
                + (zeroPreset ? "1" : "0") + ";\r\nMonoMode = 0;\r\n");
    }
}

class HostedStateTest : public HostedFormatTest
{
};

TEST_P (HostedStateTest, AStateRestoredIntoAFreshInstanceGivesTheSameChunk)
{
    auto first = create();
    ASSERT_NE (first, nullptr);
    const auto original = stateWithDistinctValues();
    HostedState::restore (*first, GetParam(), original);
    const auto taken = HostedState::current (*first, GetParam());

    for (int i = 0; i < knobCount; ++i)
        EXPECT_NEAR (HostedState::knobText (taken, i).getDoubleValue(),
                     HostedState::knobText (original, i).getDoubleValue(), 1.0e-6)
            << "knob " << i << ": " << HostedState::knobText (taken, i);

    first.reset();
    auto second = create();
    ASSERT_NE (second, nullptr);
    HostedState::restore (*second, GetParam(), taken);
    PluginHost::pumpMessages (100);

    EXPECT_EQ (HostedState::current (*second, GetParam()), taken);
}

TEST_P (HostedStateTest, ParametersShowTheRestoredValuesAndTheControlNumbers)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    const auto state = stateWithDistinctValues();
    HostedState::restore (*instance, GetParam(), state);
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
        HostedState::restore (*instance, GetParam(), before);

        const auto zeros = stateWithAllKnobsAt ("0");
        HostedState::restore (*instance, GetParam(), zeros);

        EXPECT_EQ (knobText (*instance, 4), zeroPreset ? "0.5" : "0");
    }
}

TEST_P (HostedStateTest, ChunksThatAreNoStateChangeNothing)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    const auto state = stateWithDistinctValues();
    HostedState::restore (*instance, GetParam(), state);
    const auto expected = HostedState::current (*instance, GetParam());

    juce::MemoryBlock garbage (10 * 1024 * 1024);
    juce::Random random (7);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    juce::MemoryBlock truncated (state.getData(), state.getSize() / 2);
    const juce::MemoryBlock notXml ("not a state at all", 18);

    const std::array<const juce::MemoryBlock*, 3> chunks { &garbage, &truncated, &notXml };
    for (const auto* chunk : chunks)
        HostedState::restore (*instance, GetParam(), *chunk);
    HostedState::restore (*instance, GetParam(), {});

    EXPECT_EQ (HostedState::current (*instance, GetParam()), expected);
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedStateTest);
}   // namespace
