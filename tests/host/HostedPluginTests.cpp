// The built VST3 and VST2 binaries, loaded through JUCE's own hosting as a host would load
// them: what each format publishes, the audio path, and the life of instances.

#include "HostedFormatTest.h"
#include "ProductVersion.h"
#include "TestEnvironment.h"

#include "core/ProductConstants.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

using Format = PluginHost::Format;

namespace
{
const juce::StringArray legacyParameterNames { "Input L",     "Attack L",  "Mode L",      "Output L",
                                               "Threshold",   "Release L", "Sidechain L", "Mix L",
                                               "--------",    "Input R",   "Attack R",    "Output R",
                                               "Threshold R", "Release R", "Sidechain R", "Mix R" };

constexpr int fourCharCode (const char (&code)[5])
{
    return (int) (((unsigned) (unsigned char) code[0] << 24) | ((unsigned) (unsigned char) code[1] << 16)
                  | ((unsigned) (unsigned char) code[2] << 8) | (unsigned) (unsigned char) code[3]);
}

// A VST3 plug-in's unique id is the class id of its audio component, which JUCE's host only
// hashes; the factory of the loaded module has the id itself.
std::optional<std::array<char, 16>> vst3ComponentClassId (const juce::File& binary)
{
    juce::DynamicLibrary module;

    if (! module.open (binary.getFullPathName()))
        return std::nullopt;

    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    const auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;

    if (factory == nullptr)
        return std::nullopt;

    std::optional<std::array<char, 16>> classId;

    for (Steinberg::int32 i = 0; i < factory->countClasses() && ! classId.has_value(); ++i)
    {
        Steinberg::PClassInfo info;

        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            classId.emplace();
            std::copy (std::begin (info.cid), std::end (info.cid), classId->begin());
        }
    }

    factory->release();
    return classId;
}

bool containsBytes (const std::array<char, 16>& haystack, const char* needle)
{
    return std::search (haystack.begin(), haystack.end(), needle, needle + std::strlen (needle)) != haystack.end();
}

// What the plug-in left under its folder, for failure messages.
juce::String listProductFolder()
{
    juce::String listing;

    for (const auto& entry : juce::RangedDirectoryIterator (TestEnvironment::productFolder(), true, "*",
                                                            juce::File::findFilesAndDirectories))
        listing << "\n  " << entry.getFile().getRelativePathFrom (TestEnvironment::productFolder());

    return listing.isEmpty() ? juce::String (" nothing") : listing;
}

// A buffer of noise with, at its start, the values that arithmetic would alter: negative
// zero, denormals (flushed under the wrappers' no-denormals scope), infinities and a NaN
// with a payload.
juce::AudioBuffer<float> makeProbeSignal (int numChannels, int numSamples, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    const std::array<juce::uint32, 6> specialBits { 0x80000000u, 0x00000001u, 0x807fffffu,
                                                    0x7f800000u, 0xff800000u, 0x7fc12345u };

    for (int channel = 0; channel < numChannels; ++channel)
        for (size_t i = 0; i < specialBits.size() && (int) i < numSamples; ++i)
            std::memcpy (buffer.getWritePointer (channel) + i, &specialBits[i], sizeof (float));

    return buffer;
}

class HostedPluginTest : public HostedFormatTest
{
protected:
    // Only the test of the product folder needs it empty, and empties it itself.
    void SetUp() override { assertTheScanSucceeded(); }
};

TEST_P (HostedPluginTest, PublishesItsIdentity)
{
    const auto& description = host().description();

    EXPECT_EQ (description.manufacturerName, "Kandrossa");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_FALSE (description.isInstrument);

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.name, "Vellmorin");
        EXPECT_EQ (description.category, "Fx|EQ");

        const auto classId = vst3ComponentClassId (HostedPlugins::binaryOf (Format::vst3));
        ASSERT_TRUE (classId.has_value()) << "no audio component class in the VST3 factory";
        EXPECT_TRUE (containsBytes (*classId, "Dzsb")) << "the class id does not carry the plug-in code";
        EXPECT_NE (description.uniqueId, 0);
    }
    else
    {
        // VST2 has no name field: JUCE names the plug-in after its file and keeps the
        // plug-in's own answer to effGetEffectName as the descriptive name.
        EXPECT_EQ (description.descriptiveName, "Vellmorin");
        EXPECT_EQ (description.category, "Effect");
        EXPECT_EQ (description.uniqueId, fourCharCode ("Dzsb"));
    }
}

// The host reads the build's version, the project's; the About box and the update request
// show the code's version text. With dots as underscores they are one: a release that changed
// one and not the other would ask the update server about a version it is not.
TEST_P (HostedPluginTest, PublishesTheVersionItsCodeShows)
{
    juce::String published = host().description().version;

    // JUCE's reading of effGetVendorVersion has a fourth part.
    if (GetParam() == Format::vst2)
    {
        ASSERT_TRUE (published.endsWith (".0")) << published;
        published = published.dropLastCharacters (2);
    }

    EXPECT_EQ (published, VELLMORIN_PROJECT_VERSION);
    EXPECT_EQ (published.replaceCharacter ('.', '_').toStdString(), ProductConstants().GetVersion());
}

TEST_P (HostedPluginTest, PublishesTheSixteenLegacyParameters)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    juce::StringArray names;

    for (auto* parameter : parameters)
        if (parameter != instance->getBypassParameter())
            names.add (parameter->getName (1024));

    // The VST3 wrapper adds a bypass parameter of its own; it is not one of the plug-in's.
    EXPECT_EQ (names, legacyParameterNames);

    if (GetParam() == Format::vst2)
    {
        EXPECT_EQ (parameters.size(), legacyParameterNames.size());
    }
}

TEST_P (HostedPluginTest, HasNoTailAndOneStereoBusEachWay)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);

    for (const bool isInput : { true, false })
    {
        SCOPED_TRACE (isInput ? "input" : "output");
        EXPECT_EQ (instance->getBusCount (isInput), 1);
        EXPECT_EQ (instance->getChannelLayoutOfBus (isInput, 0), juce::AudioChannelSet::stereo());
    }

    instance->releaseResources();
}

TEST_P (HostedPluginTest, PassesAudioThroughBitExact)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);

    constexpr int maximumBlockSize = 512;
    instance->prepareToPlay (48000.0, maximumBlockSize);

    juce::Random random (0x5eed);
    juce::MidiBuffer midi;

    // Full blocks, a short odd one and a single sample, as hosts split around loop points.
    for (const int blockSize : { maximumBlockSize, maximumBlockSize, 37, 1, maximumBlockSize })
    {
        SCOPED_TRACE ("block of " + std::to_string (blockSize));

        auto buffer = makeProbeSignal (2, blockSize, random);
        const juce::AudioBuffer<float> original (buffer);

        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel),
                                    sizeof (float) * (size_t) blockSize),
                       0)
                << "channel " << channel << " was changed";

        EXPECT_TRUE (midi.isEmpty());
    }

    instance->releaseResources();
}

// The plug-in is the remote of a stereo unit: stereo to stereo, or mono to mono when a host
// asks, and nothing else (a host that believed it took 64 channels made every track holding it
// a 64-channel track). What it accepts, it passes on untouched. A VST3 host asks through its
// bus arrangements (switching a bus off is the host's own right there, not a layout); a VST2
// host reads the channel counts at load (Vst2DispatcherTest).
TEST (HostedVst3Layouts, AcceptsStereoOrMonoThroughAndNoOtherLayout)
{
    const auto failure = HostedPlugins::scanFailure (Format::vst3);
    ASSERT_TRUE (failure.isEmpty()) << failure;
    auto instance = HostedPlugins::get (Format::vst3).createInstance();
    ASSERT_NE (instance, nullptr);
    instance->releaseResources();   // a host changes the layout of an instance that is not playing

    const auto stereo = juce::AudioChannelSet::stereo(), mono = juce::AudioChannelSet::mono();
    struct Case
    {
        const char* name;
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    const Case cases[] { { "mono", mono, mono, true },
                         { "stereo", stereo, stereo, true },
                         { "mono in, stereo out", mono, stereo, false },
                         { "stereo in, mono out", stereo, mono, false },
                         { "5.1", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(),
                           false } };

    juce::Random random (0x5eed);
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted);
        if (! c.accepted)
            continue;

        instance->prepareToPlay (48000.0, 64);
        const auto channels = c.out.size();
        auto buffer = makeProbeSignal (channels, 64, random);
        const juce::AudioBuffer<float> original (buffer);
        instance->processBlock (buffer, midi);
        for (int channel = 0; channel < channels; ++channel)
            EXPECT_EQ (
                std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), sizeof (float) * 64),
                0)
                << "channel " << channel << " was changed";
        instance->releaseResources();
    }
}

TEST_P (HostedPluginTest, CreatesAndDestroysInstancesInARow)
{
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto instance = create();
        ASSERT_NE (instance, nullptr);

        PluginHost::pumpMessages (100);
        instance.reset();
    }
}

// The first instance is the master and the others register with it, so the order in which
// they go matters: with the master first, the survivors lose the instance they registered with.
TEST_P (HostedPluginTest, KeepsSeveralInstancesAliveAtOnce)
{
    for (const bool masterGoesFirst : { true, false })
    {
        SCOPED_TRACE (masterGoesFirst ? "destroyed in creation order" : "destroyed in reverse order");

        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;

        for (int i = 0; i < 4; ++i)
        {
            instances.push_back (create());
            ASSERT_NE (instances.back(), nullptr);
        }

        // Long enough for the slaves to register with the master through its mailbox.
        PluginHost::pumpMessages (1500);

        for (auto& instance : instances)
            instance->prepareToPlay (44100.0, 256);

        if (! masterGoesFirst)
            std::reverse (instances.begin(), instances.end());

        for (auto& instance : instances)
        {
            instance.reset();
            PluginHost::pumpMessages (50);
        }
    }
}

// Closing must never hang the host, whatever the master's unit search is doing. The search
// starts inside the constructor and, on a network without the unit, listens for answers to
// its broadcast for a while; destroying the instance has to stop it.
TEST_P (HostedPluginTest, DestroyingDuringTheUnitSearchReturns)
{
    for (const int pumpMilliseconds : { 0, 300 })
    {
        SCOPED_TRACE ("destroyed after " + std::to_string (pumpMilliseconds) + " ms");

        auto instance = create();
        ASSERT_NE (instance, nullptr);

        if (pumpMilliseconds > 0)
            PluginHost::pumpMessages (pumpMilliseconds);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        RecordProperty ("destroyMilliseconds" + std::to_string (pumpMilliseconds),
                        std::to_string (juce::Time::getMillisecondCounterHiRes() - start));
    }
}

TEST_P (HostedPluginTest, WritesItsSettingsFolderAndDailyLog)
{
    TestEnvironment::clearProductFolder();

    auto instance = create();
    ASSERT_NE (instance, nullptr);

    // A lone instance is the master, instance 1; one created after an earlier master went
    // away takes over that role once its registration finds no master to answer. On a fresh
    // install the folder is all there is: the settings file waits for the first setting.
    const auto masterFolder = TestEnvironment::productFolder().getChildFile ("1");
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return masterFolder.isDirectory(); }, 5000))
        << masterFolder.getFullPathName() << " was not created; the folder holds:" << listProductFolder();

    EXPECT_TRUE (PluginHost::pumpUntil ([] { return TestEnvironment::pluginsLog().isNotEmpty(); }, 5000))
        << "no daily log was written; the folder holds:" << listProductFolder();
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedPluginTest);
}   // namespace
