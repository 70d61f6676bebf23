// The VST2 calls that hand blocks of memory between host and plug-in: the speaker
// arrangements, whose length varies, and the pin properties. JUCE sizes them after the
// original SDK while Debian's FST headers declare shorter structs (a flexible speaker array,
// pin properties without their reserved tail); the build hands both sides the longer
// layouts. These tests make every block crossing the boundary be written and read in full,
// so that under AddressSanitizer a block that is too small aborts the test instead of
// passing silently.

#include "HostedPlugins.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wcpp", "-W#warnings")
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
constexpr auto speakersOffset = offsetof (Vst2::VstSpeakerArrangement, speakers);
constexpr auto speakerSize = sizeof (Vst2::VstSpeakerProperties);

// JUCE allocates sizeof (VstSpeakerArrangement) plus (n - 8) speakers and writes n of them,
// so an arrangement struct without room for eight speakers makes every host-side block of
// up to eight channels too short.
static_assert (sizeof (Vst2::VstSpeakerArrangement) >= speakersOffset + 8 * speakerSize,
               "VstSpeakerArrangement must hold eight speakers inline");

// An arrangement block the host owns. Fields are written through byte offsets, so that a
// block shorter than the struct (the tight kind) is never touched through the struct type.
class ArrangementBlock
{
public:
    enum class Sizing
    {
        likeJuce,   // sizeof (VstSpeakerArrangement) + max (0, n - 8) speakers
        tight       // exactly the header and n speakers, as hosts built on FST allocate
    };

    ArrangementBlock (int type, int numChannels, Sizing sizing)
        : size (sizing == Sizing::likeJuce
                    ? sizeof (Vst2::VstSpeakerArrangement) + (size_t) juce::jmax (0, numChannels - 8) * speakerSize
                    : speakersOffset + (size_t) numChannels * speakerSize)
    {
        storage.calloc (size);
        writeInt (offsetof (Vst2::VstSpeakerArrangement, type), type);
        writeInt (offsetof (Vst2::VstSpeakerArrangement, numChannels), numChannels);

        for (int i = 0; i < numChannels; ++i)
            writeInt (speakersOffset + (size_t) i * speakerSize + offsetof (Vst2::VstSpeakerProperties, type),
                      speakerTypeFor (type, i));
    }

    void* get() const noexcept { return storage.get(); }

private:
    static int speakerTypeFor (int arrangementType, int channel)
    {
        if (arrangementType == Vst2::kSpeakerArrStereo)
            return channel == 0 ? Vst2::kSpeakerL : Vst2::kSpeakerR;

        return Vst2::kSpeakerM;
    }

    void writeInt (size_t offset, int value)
    {
        jassert (offset + sizeof (int) <= size);
        std::memcpy (storage.get() + offset, &value, sizeof (int));
    }

    const size_t size;
    juce::HeapBlock<char> storage;
};

struct Arrangement
{
    int type = 0;
    int numChannels = 0;
    std::vector<int> speakerTypes;
};

// Copies out everything the plug-in's block claims to hold, the last speaker included.
Arrangement readArrangement (const Vst2::VstSpeakerArrangement& block)
{
    Arrangement result { block.type, block.numChannels, {} };

    for (int i = 0; i < juce::jlimit (0, 64, block.numChannels); ++i)
        result.speakerTypes.push_back (block.speakers[i].type);

    return result;
}

class Vst2Plugin
{
public:
    explicit Vst2Plugin (juce::AudioPluginInstance& hostedInstance) : effect (findEffect (hostedInstance)) {}

    bool isValid() const noexcept { return effect != nullptr && effect->magic == Vst2::kEffectMagic; }

    // The channel counts the plug-in gave its host when it was loaded.
    int numInputs() const noexcept { return effect->numInputs; }
    int numOutputs() const noexcept { return effect->numOutputs; }

    Vst2::VstIntPtr dispatch (int opcode, int index, void* pointer)
    {
        return effect->dispatcher (effect, opcode, index, 0, pointer, 0.0f);
    }

    Vst2::VstIntPtr setArrangement (const ArrangementBlock& in, const ArrangementBlock& out)
    {
        return effect->dispatcher (effect, Vst2::effSetSpeakerArrangement, 0,
                                   reinterpret_cast<Vst2::VstIntPtr> (in.get()), out.get(), 0.0f);
    }

    // The arrangements the plug-in reports, read in full. False when it reports none.
    bool getArrangement (Arrangement& in, Arrangement& out)
    {
        Vst2::VstSpeakerArrangement* inBlock = nullptr;
        Vst2::VstSpeakerArrangement* outBlock = nullptr;

        const auto result = effect->dispatcher (effect, Vst2::effGetSpeakerArrangement, 0,
                                                reinterpret_cast<Vst2::VstIntPtr> (&inBlock), &outBlock, 0.0f);

        if (result == 0 || inBlock == nullptr || outBlock == nullptr)
            return false;

        in = readArrangement (*inBlock);
        out = readArrangement (*outBlock);
        return true;
    }

private:
    static Vst2::AEffect* findEffect (juce::AudioPluginInstance& hostedInstance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVSTClient (const VSTClient& client) override
            {
                // JUCE declares the type outside its Vst2 namespace; it is the same struct.
                found = reinterpret_cast<Vst2::AEffect*> (client.getAEffectPtr());
            }

            Vst2::AEffect* found = nullptr;
        };

        Visitor visitor;
        hostedInstance.getExtensions (visitor);
        return visitor.found;
    }

    Vst2::AEffect* const effect;
};

void expectStereo (const Arrangement& arrangement)
{
    EXPECT_EQ (arrangement.type, Vst2::kSpeakerArrStereo);
    ASSERT_EQ (arrangement.numChannels, 2);
    EXPECT_EQ (arrangement.speakerTypes, (std::vector<int> { Vst2::kSpeakerL, Vst2::kSpeakerR }));
}

class Vst2DispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto failure = HostedPlugins::scanFailure (PluginHost::Format::vst2);
        ASSERT_TRUE (failure.isEmpty()) << failure;

        instance = HostedPlugins::get (PluginHost::Format::vst2).createInstance();
        ASSERT_NE (instance, nullptr) << HostedPlugins::get (PluginHost::Format::vst2).error();

        plugin = std::make_unique<Vst2Plugin> (*instance);
        ASSERT_TRUE (plugin->isValid()) << "the instance holds no AEffect";
    }

    void TearDown() override
    {
        plugin.reset();
        instance.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<Vst2Plugin> plugin;
};

// JUCE's wrapper writes kVstMaxShortLabelLen + 1 bytes into shortLabel (the label and its
// terminator), which the original SDK's reserved tail absorbs; FST's struct ends right
// after shortLabel, so every host-side block of that size would be overrun by one byte.
TEST_F (Vst2DispatcherTest, PinPropertiesHoldWhatTheWrapperWrites)
{
    EXPECT_GE (sizeof (Vst2::VstPinProperties),
               offsetof (Vst2::VstPinProperties, shortLabel) + (size_t) Vst2::kVstMaxShortLabelLen + 1);

    for (const int opcode : { (int) Vst2::effGetInputProperties, (int) Vst2::effGetOutputProperties })
    {
        for (int pin = 0; pin < 2; ++pin)
        {
            SCOPED_TRACE ((opcode == Vst2::effGetInputProperties ? "input pin " : "output pin ")
                          + std::to_string (pin));

            // On the heap and exactly the struct's size, so that a write past it is caught.
            juce::HeapBlock<Vst2::VstPinProperties> properties (1, true);
            ASSERT_NE (plugin->dispatch (opcode, pin, properties.get()), 0);

            // FST leaves the pin flags undefined (all zero), so only the rest is checked.
            EXPECT_EQ (properties->arrangementType, Vst2::kSpeakerArrStereo);
            EXPECT_TRUE (juce::String (properties->label)
                             .startsWith (opcode == Vst2::effGetInputProperties ? "Input" : "Output"))
                << properties->label;
        }
    }

    juce::HeapBlock<Vst2::VstPinProperties> beyondLastPin (1, true);
    EXPECT_EQ (plugin->dispatch (Vst2::effGetOutputProperties, 2, beyondLastPin.get()), 0);
}

TEST_F (Vst2DispatcherTest, ReportsStereoInAndOut)
{
    // A VST2 host sizes the track from these counts, read once at load.
    EXPECT_EQ (plugin->numInputs(), 2);
    EXPECT_EQ (plugin->numOutputs(), 2);

    Arrangement in, out;
    ASSERT_TRUE (plugin->getArrangement (in, out));

    {
        SCOPED_TRACE ("input");
        expectStereo (in);
    }
    {
        SCOPED_TRACE ("output");
        expectStereo (out);
    }
}

// A VST2 host sizes the plug-in's window from the rectangle the plug-in gives it before the
// window opens: it must be the panel's size at the default GUI size, not more.
TEST_F (Vst2DispatcherTest, TheWindowRectangleIsThePanels)
{
    Vst2::ERect* rect = nullptr;
    ASSERT_NE (plugin->dispatch (Vst2::effEditGetRect, 0, &rect), 0);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->right - rect->left, 880);
    EXPECT_EQ (rect->bottom - rect->top, 240);
}

// JUCE's host sends effSetSpeakerArrangement from prepareToPlay with blocks it sized itself,
// for whatever layout the host has set on the instance.
TEST_F (Vst2DispatcherTest, HostLayoutChangesStayInBounds)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto none = juce::AudioChannelSet::disabled();

    struct Case
    {
        const char* name;
        juce::AudioChannelSet in, out;
    };

    const Case cases[] { { "stereo", stereo, stereo },
                         { "mono", mono, mono },
                         { "mono in, stereo out", mono, stereo },
                         { "no input", none, stereo },
                         { "back to stereo", stereo, stereo } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);

        if (! instance->setBusesLayout (layout))
            continue;   // the host may refuse; only the blocks it does send matter here

        instance->prepareToPlay (48000.0, 512);

        Arrangement in, out;
        ASSERT_TRUE (plugin->getArrangement (in, out));
        EXPECT_LE (in.numChannels, 2);
        EXPECT_LE (out.numChannels, 2);

        instance->releaseResources();
    }

    Arrangement in, out;
    ASSERT_TRUE (plugin->getArrangement (in, out));
    expectStereo (in);
    expectStereo (out);
}

// The dispatcher called directly, with blocks sized the way JUCE sizes them and with blocks
// that hold exactly the announced speakers. Whether the plug-in accepts a layout is its own
// choice; what it reports afterwards must be the layout it accepted, or the one it had.
TEST_F (Vst2DispatcherTest, SetAndGetThroughTheDispatcherStayInBounds)
{
    using Sizing = ArrangementBlock::Sizing;

    struct Case
    {
        const char* name;
        int type;
        int numChannels;
    };

    const Case cases[] { { "stereo", Vst2::kSpeakerArrStereo, 2 },
                         { "mono", Vst2::kSpeakerArrMono, 1 },
                         { "empty", Vst2::kSpeakerArrEmpty, 0 },
                         { "eight user-defined channels", Vst2::kSpeakerArrUserDefined, 8 },
                         { "ten user-defined channels", Vst2::kSpeakerArrUserDefined, 10 },
                         { "stereo type announcing eight channels", Vst2::kSpeakerArrStereo, 8 } };

    for (const auto sizing : { Sizing::likeJuce, Sizing::tight })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name)
                          + (sizing == Sizing::tight ? ", tight blocks" : ", blocks sized like JUCE's"));

            const ArrangementBlock in (c.type, c.numChannels, sizing);
            const ArrangementBlock out (c.type, c.numChannels, sizing);
            const auto accepted = plugin->setArrangement (in, out) != 0;

            Arrangement reportedIn, reportedOut;
            ASSERT_TRUE (plugin->getArrangement (reportedIn, reportedOut));

            if (accepted)
            {
                EXPECT_EQ (reportedIn.numChannels, c.numChannels);
                EXPECT_EQ (reportedOut.numChannels, c.numChannels);
            }
            else
            {
                expectStereo (reportedIn);
                expectStereo (reportedOut);
            }

            const ArrangementBlock stereoIn (Vst2::kSpeakerArrStereo, 2, sizing);
            const ArrangementBlock stereoOut (Vst2::kSpeakerArrStereo, 2, sizing);
            EXPECT_NE (plugin->setArrangement (stereoIn, stereoOut), 0) << "stereo was refused";

            ASSERT_TRUE (plugin->getArrangement (reportedIn, reportedOut));
            expectStereo (reportedIn);
            expectStereo (reportedOut);
        }
    }
}
}   // namespace
