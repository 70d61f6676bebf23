/*
 * Tests the host state chunk that getStateInformation writes and setStateInformation reads. The
 * tests cover a round trip onto a fresh instance, the exact bytes written, the rule that applies
 * or skips each element, the zero-preset rule, and data that is no state at all. When a restore
 * runs on the host's own thread, the host must read the new values at once while the sliders
 * follow only once the message loop runs. The host parameter calls are tested as well: names,
 * texts, steps, setParameter and getParameter. The tests rely on the fixture's restore,
 * applyBaseline and expectOutcome.
 */
#include "ChunkBuilders.h"
#include "ProcessorFixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <thread>

using namespace ProcessorFixture;

namespace
{
using ChunkBuilders::garbage;
using ChunkBuilders::wrapped;

class ProcessorStateTest : public ProcessorTest
{
protected:
    // The mark is set or cleared by documents that touch nothing else: one without children,
    // and one whose only knob text is empty.
    void setMark (bool marked)
    {
        restore (marked ? root ("") : root ("<Knob0></Knob0>"));
        // The assertion stops the test when the document did not leave the mark as asked, because
        // the cases that follow depend on that starting state.
        ASSERT_EQ (processor->IsStateLoaded(), marked);
    }

    // Returns the chunk that getStateInformation writes for p, in the same form a host would
    // store.
    juce::MemoryBlock stateOf (VellmorinProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Child names and texts of a host chunk, read with the framework's own reader.
    static std::string childrenOf (const juce::MemoryBlock& chunk)
    {
        // When the bytes are not a valid framework chunk, the reader gives null and the text is
        // "<no element>". Otherwise the text reads like "Root: Knob0=0 Knob1=0.07 ...".
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        if (xml == nullptr)
            return "<no element>";
        std::string text = xml->getTagName().toStdString() + ":";
        for (const auto* child : xml->getChildIterator())
            text += " " + child->getTagName().toStdString() + "=" + child->getAllSubText().toStdString();
        return text;
    }
};

}   // namespace

TEST_F (ProcessorStateTest, ARestoredStateGivesTheSameChunkOnAFreshInstance)
{
    // The Mode knob gets 7 and the other mode knob 11. Every other knob i gets (i*7 % 100)/100, so
    // knob 3 gets 0.21, knob 14 gets 0.98 and knob 15 gets 105 % 100 / 100 = 0.05.
    for (int i = 0; i < knobCount; ++i)
        knob (i).setValue (isModeKnob (i) ? (i == KnobMode ? 7.0 : 11.0) : (i * 7 % 100) / 100.0,
                           juce::sendNotificationSync);
    data().SetAutoGain (true);
    data().SetDualMono();

    const auto saved = stateOf (*processor);
    EXPECT_EQ (childrenOf (saved),
               "Root: Knob0=0 Knob1=0.07 Knob2=7 Knob3=0.21 Knob4=0.28 Knob5=0.35 Knob6=0.42 Knob7=0.49 Knob8=0.56 "
               "Knob9=0.63 Knob10=0.7 Knob11=0.77 Knob12=0.84 Knob13=0.91 Knob14=0.98 Knob15=0.05 Knob16=0.12 "
               "Knob17=0.19 Knob18=0.26 Knob19=11 AutoGain=1 DualMono=1");

    processor.reset();
    // A fresh instance restored from the chunk must give back the same bytes, so nothing is lost
    // or reordered on the way through.
    processor = makeProcessor();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (stateOf (*processor), saved);
    EXPECT_EQ (knob (KnobMode).getValue(), 7.0);
    // KnobSidechainR is the knob written as Knob14=0.98. It is compared with a tolerance because
    // 0.98 comes out of a division.
    EXPECT_NEAR (knob (KnobSidechainR).getValue(), 0.98, 1e-9);
    EXPECT_TRUE (processor->IsStateLoaded());
}

TEST_F (ProcessorStateTest, ZeroPresetRuleRejectsNineteenOrMoreZeroValuesOnlyWhenSwitchedOn)
{
    // Builds zeros "0" texts and fills the rest up to knobCount. zerosThen(19, "0.3") gives
    // nineteen zeros and one "0.3".
    const auto zerosThen = [] (int zeros, const std::string& rest)
    {
        auto texts = repeated ("0", zeros);
        while ((int) texts.size() < knobCount)
            texts.push_back (rest);
        return texts;
    };

    struct Case
    {
        const char* name;
        bool zeroPreset;
        std::vector<std::string> texts;
        bool applied;
    };
    // With the setting on, a document with nineteen or more values at or below zero is skipped
    // whole. zerosThen(1, "-0.2") counts as twenty such values, and an empty text does not keep
    // nineteen zeros from being rejected.
    const Case cases[] = {
        { "all zero, setting on", true, repeated ("0"), false },
        { "nineteen zeros, setting on", true, zerosThen (19, "0.3"), false },
        { "eighteen zeros, setting on", true, zerosThen (18, "0.3"), true },
        { "negative values count as zeros", true, zerosThen (1, "-0.2"), false },
        { "nineteen zeros and one empty text", true, zerosThen (19, ""), false },
        { "all zero, setting off", false, repeated ("0"), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        data().SetZeroPreset (c.zeroPreset);
        applyBaseline();
        // The AutoGain element makes an applied document visible as an autoGainChanged event even
        // where the knob values equal the baseline.
        restore (root (knobElements (c.texts) + "<AutoGain>0</AutoGain>"));

        Outcome expected;
        expected.stateLoaded = false;
        if (c.applied)
        {
            for (int i = 0; i < knobCount; ++i)
            {
                // Only applied cases get here, where every text is a number. The knob shows the
                // value snapped to its range, while the host gets the raw text's value, except for
                // KnobMode.
                const auto value = std::stod (c.texts[(size_t) i]);
                expected.knobs[i] = VellmorinProcessor::KnobRange (i).snapToLegalValue (value);
                if (i != KnobMode)
                    expected.written[i] = (float) value;
            }
            expected.switches = "autoGain=0 dualMono=1 autoGainChanged";
            expected.stateLoaded = true;
        }
        expectOutcome (expected);
    }
}

TEST_F (ProcessorStateTest, EachElementIsAppliedByItsOwnRule)
{
    struct Case
    {
        const char* name;
        std::string xml;
        Outcome expected;
    };

    // Wraps a text in a single Knob3 element. The cases that use it have no valid number, so
    // nothing applies and the mark is cleared.
    const auto incomplete = [] (const char* text) { return root (std::string ("<Knob3>") + text + "</Knob3>"); };
    const Outcome nothing { {}, {}, "autoGain=1 dualMono=1", false };
    const Outcome nothingButMarked { {}, {}, "autoGain=1 dualMono=1", true };

    // The rules shown here: AutoGain is on only for the exact text "1". A number is read from the
    // start of the text, and the knob snaps to its grid while the host keeps the raw value. Up to
    // 12 keeps the mark, while 13 or a negative value clears it. The later duplicate wins. The
    // root's name is not checked. A name must be "Knob" followed by an index below knobCount, with
    // no leading zero and the exact case. Other elements are ignored.
    const Case cases[] = {
        { "DualMono 0 turns dual mono off",
          root ("<DualMono>0</DualMono>"),
          { {}, {}, "autoGain=1 dualMono=0 dualMonoOff showStereoView", true } },
        { "DualMono 1",
          root ("<DualMono>1</DualMono>"),
          { {}, {}, "autoGain=1 dualMono=1 dualMonoOn showDualMonoView", true } },
        { "AutoGain 0", root ("<AutoGain>0</AutoGain>"), { {}, {}, "autoGain=0 dualMono=1 autoGainChanged", true } },
        { "AutoGain 1", root ("<AutoGain>1</AutoGain>"), { {}, {}, "autoGain=1 dualMono=1 autoGainChanged", true } },
        { "AutoGain other than exactly 1",
          root ("<AutoGain> 1</AutoGain>"),
          { {}, {}, "autoGain=0 dualMono=1 autoGainChanged", true } },
        { "no children at all", root (""), nothingButMarked },
        { "Mode 7 moves the knob only",
          root ("<Knob2>7</Knob2>"),
          { { { 2, 7.0 } }, {}, "autoGain=1 dualMono=1", true } },
        { "second Mode knob snaps to its step",
          root ("<Knob19>3.4</Knob19>"),
          { { { 19, 3.0 } }, { { 19, 3.4f } }, "autoGain=1 dualMono=1", true } },
        { "value snaps to the knob's grid",
          root ("<Knob6>0.333</Knob6>"),
          { { { 6, 0.33 } }, { { 6, 0.333f } }, "autoGain=1 dualMono=1", true } },
        { "12 is still in range",
          root ("<Knob12>12</Knob12>"),
          { { { 12, 1.0 } }, { { 12, 12.0f } }, "autoGain=1 dualMono=1", true } },
        { "13 is applied but out of range",
          root ("<Knob5>13</Knob5>"),
          { { { 5, 1.0 } }, { { 5, 13.0f } }, "autoGain=1 dualMono=1", false } },
        { "negative where the host may write it",
          root ("<Knob8>-0.5</Knob8>"),
          { { { 8, 0.0 } }, { { 8, -0.5f } }, "autoGain=1 dualMono=1", false } },
        { "negative where the host may not",
          root ("<Knob4>-0.5</Knob4>"),
          { { { 4, 0.0 } }, {}, "autoGain=1 dualMono=1", false } },
        { "number at the start of the text",
          root ("<Knob6>0.25abc</Knob6>"),
          { { { 6, 0.25 } }, { { 6, 0.25f } }, "autoGain=1 dualMono=1", true } },
        { "the later of two equal names wins",
          root ("<Knob1>0.2</Knob1><Knob1>0.3</Knob1>"),
          { { { 1, 0.3 } }, { { 1, 0.3f } }, "autoGain=1 dualMono=1", true } },
        { "another document element name",
          "<Other><Knob0>0.3</Knob0></Other>",
          { { { 0, 0.3 } }, { { 0, 0.3f } }, "autoGain=1 dualMono=1", true } },
        { "empty text", incomplete (""), nothing },
        { "white space only", incomplete ("  "), nothing },
        { "nan", incomplete ("nan"), nothing },
        { "inf", incomplete ("inf"), nothing },
        { "beyond single precision", incomplete ("1e99"), nothing },
        { "no number", incomplete ("abc"), nothing },
        { "leading zero in the name", root ("<Knob01>0.3</Knob01>"), nothingButMarked },
        { "lower-case name", root ("<knob1>0.3</knob1><autogain>0</autogain><dualmono>0</dualmono>"),
          nothingButMarked },
        { "index past the last knob", root ("<Knob20>0.3</Knob20><Knob40>0.3</Knob40>"), nothingButMarked },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        applyBaseline();
        // The mark starts opposite to the expected result, so every case proves that the restore
        // set or cleared it.
        setMark (! c.expected.stateLoaded);
        restore (c.xml);
        expectOutcome (c.expected);
    }
}

TEST_F (ProcessorStateTest, DataThatIsNoStateChangesNothing)
{
    const auto good =
        hostChunk (root (knobElements (repeated ("0.3")) + "<AutoGain>0</AutoGain><DualMono>0</DualMono>"));
    const std::string text = root ("<Knob0>0.3</Knob0>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };
    // Each chunk is either damaged or not a framework-wrapped UTF-8 XML document. "header only"
    // keeps just the first 8 bytes of a good chunk.
    const Case cases[] = {
        { "empty", {} },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "not XML", wrapped ("hello") },
        { "XML without the wrapper", juce::MemoryBlock (text.data(), text.size()) },
        { "XML that is not valid UTF-8", wrapped ("<Root><Knob0>0.3</Knob0><X>\xff</X></Root>") },
        { "cut-short multi-byte sequence", wrapped ("<Root><Knob0>0.3</Knob0></Root>\xe2\x82") },
        { "10 MB garbage", garbage (10 * 1024 * 1024, 1) },
        { "10 MB garbage after a valid header",
          []
          {
              auto block = garbage (10 * 1024 * 1024, 2);
              // The first 8 bytes come from wrapped and sit on top of random data, so only the
              // header looks valid.
              const auto header = wrapped ("", 10 * 1024 * 1024 - 8);
              block.copyFrom (header.getData(), 0, 8);
              return block;
          }() },
    };

    for (const auto& c : cases)
    {
        // Rejected data must leave the mark exactly as it was, whether it was set or clear.
        for (const bool marked : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (marked ? ", mark set" : ", mark clear"));
            applyBaseline();
            setMark (marked);
            processor->setStateInformation (c.data.getData(), (int) c.data.getSize());
            expectOutcome ({ {}, {}, "autoGain=1 dualMono=1", marked });
        }
    }

    // A null pointer with a nonzero size changes nothing. The last loop iteration left the mark
    // set, so the expected mark is true.
    processor->setStateInformation (nullptr, 100);
    expectOutcome ({ {}, {}, "autoGain=1 dualMono=1", true });
}

// Hosts restore state on their own threads and read it back at once, before the message
// loop has run.
TEST_F (ProcessorStateTest, StateRestoredOnAnotherThreadIsReadBackAtOnceAndReachesTheKnobsLater)
{
    applyBaseline();
    // Knob2 is given 7.6, Knob5 0.2 and Knob19 3.4, so snapping shows in what the host reads.
    const auto chunk = hostChunk (root ("<Knob2>7.6</Knob2><Knob5>0.2</Knob5><Knob19>3.4</Knob19>"));

    juce::MemoryBlock readBack;
    float hostValueOnThatThread = -1.0f;
    std::thread host (
        [&]
        {
            processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
            processor->getStateInformation (readBack);
            hostValueOnThatThread = processor->getParameter (KnobReleaseL);
        });
    host.join();

    // On the host's thread, right after the restore, getParameter already gives the new value of
    // 0.2.
    EXPECT_FLOAT_EQ (hostValueOnThatThread, 0.2f);
    const auto texts = childrenOf (readBack);
    // The chunk read back at once holds the snapped values: 7.6 becomes 8 and 3.4 becomes 3.
    EXPECT_NE (texts.find (" Knob2=8 "), std::string::npos) << texts;
    EXPECT_NE (texts.find (" Knob5=0.2 "), std::string::npos) << texts;
    EXPECT_NE (texts.find (" Knob19=3 "), std::string::npos) << texts;
    EXPECT_FLOAT_EQ (processor->getParameter (KnobModeR), 3.0f);
    EXPECT_FLOAT_EQ (data().GetKnobValue (KnobReleaseL), 0.2f);

    // The sliders belong to the message thread.
    EXPECT_EQ (knob (KnobReleaseL).getValue(), baselineValue);

    pump (50);
    // After pumping, knobs 2, 5 and 19 have moved. Knob 2 is the Mode knob and has no host value,
    // while knob 19's host value stays 3.4 unsnapped.
    expectOutcome (
        { { { 2, 8.0 }, { 5, 0.2 }, { 19, 3.0 } }, { { 5, 0.2f }, { 19, 3.4f } }, "autoGain=1 dualMono=1", true });
}

// Two restores in a row on the host's thread: while the knob moves of both wait for the message
// thread, the host must read the second one's values, also when the first move has run.
TEST_F (ProcessorStateTest, AnOlderQueuedKnobMoveNeverHidesANewerRestore)
{
    applyBaseline();
    const auto first = hostChunk (root ("<Knob5>0.2</Knob5>"));
    const auto second = hostChunk (root ("<Knob5>0.7</Knob5>"));

    // Records what the host would read from the processor each time the slider moves.
    struct HostReadsOnEveryMove : juce::Slider::Listener
    {
        explicit HostReadsOnEveryMove (VellmorinProcessor& p) : processor (p) {}
        void sliderValueChanged (juce::Slider*) override { reads.push_back (processor.getParameter (KnobReleaseL)); }
        VellmorinProcessor& processor;
        std::vector<float> reads;
    } host (*processor);
    knob (KnobReleaseL).addListener (&host);

    std::thread hostThread (
        [&]
        {
            processor->setStateInformation (first.getData(), (int) first.getSize());
            // Both restores run before the message loop does, so the moves from both are still
            // waiting when pumping starts.
            processor->setStateInformation (second.getData(), (int) second.getSize());
        });
    hostThread.join();
    pump (50);
    knob (KnobReleaseL).removeListener (&host);

    ASSERT_FALSE (host.reads.empty());
    // Every read during pumping, including the one when the first restore's move runs, must give
    // the newer 0.7.
    for (const auto read : host.reads)
        EXPECT_FLOAT_EQ (read, 0.7f);
    EXPECT_FLOAT_EQ (processor->getParameter (KnobReleaseL), 0.7f);
    EXPECT_DOUBLE_EQ (knob (KnobReleaseL).getValue(), 0.7);
}

TEST_F (ProcessorStateTest, KnobMovesQueuedForAnInstanceThatIsGoneAreDropped)
{
    const auto chunk = hostChunk (root (knobElements (repeated ("0.3"))));
    // The restore queues knob moves that are still pending when the instance is destroyed. The
    // test passes if pumping afterwards runs without failing.
    std::thread host ([&] { processor->setStateInformation (chunk.getData(), (int) chunk.getSize()); });
    host.join();

    processor.reset();
    pump (50);
}

TEST_F (ProcessorStateTest, HostParameterNamesTextsAndSteps)
{
    // There are 16 host parameters. Index -1 and every index above 15 get an empty name.
    EXPECT_EQ (processor->getNumParameters(), 16);
    EXPECT_EQ (processor->getParameterName (KnobInputL), "Input L");
    EXPECT_EQ (processor->getParameterName (KnobMixR), "Mix R");

    knob (KnobOutputL).setValue (0.77, juce::sendNotificationSync);
    for (int index = -1; index <= 21; ++index)
    {
        SCOPED_TRACE (index);
        // The text for indices 0 to 7 is the index itself, so KnobOutputL's 0.77 never shows.
        // Every other index gets an empty text. KnobMode has 12 steps, and every other index,
        // including out-of-range ones, has 1.
        EXPECT_EQ (processor->getParameterText (index),
                   index >= 0 && index <= 7 ? juce::String (index) : juce::String());
        EXPECT_EQ (processor->getParameterNumSteps (index), index == KnobMode ? 12 : 1);
        if (index < 0 || index > 15)
        {
            EXPECT_EQ (processor->getParameterName (index), juce::String());
        }
    }
}

TEST_F (ProcessorStateTest, HostParameterWritesGoToTheControlTableAndWhatTheHostReads)
{
    struct Case
    {
        int index;
        float value;
        bool taken;
    };
    // A negative value is refused for ThresholdL, InputL and MixR, but taken for MeterL, InputR,
    // AutoGain and ModeR. ThresholdL takes both 0 and 13. KnobMode refuses every value. Indices 21
    // and -1 are ignored.
    const Case cases[] = {
        { KnobThresholdL, -0.5f, false },
        { KnobInputL, -1e-6f, false },
        { KnobMixR, -2.0f, false },
        { KnobMeterL, -0.5f, true },
        { KnobInputR, -0.5f, true },
        { KnobAutoGain, -0.5f, true },
        { KnobModeR, -0.5f, true },
        { KnobThresholdL, 0.0f, true },
        { KnobThresholdL, 13.0f, true },
        { KnobMode, 0.5f, false },
        { KnobMode, -0.5f, false },
        { KnobClipLeds, 3.0f, true },
        { 21, 0.5f, false },
        { -1, 0.5f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " <- " + juce::String (c.value));
        applyBaseline();
        processor->setParameter (c.index, c.value);

        // The host reads its own values back at once; the knob follows on a timer tick.
        Outcome expected;
        if (c.taken)
            expected.written[c.index] = c.value;
        // For a taken host parameter other than KnobMeterL, the host reads back the snapped value
        // before the knob has moved.
        if (c.taken && c.index < KnobTable::hostParameterCount && c.index != KnobMeterL)
            hostReadsAhead[c.index] = VellmorinProcessor::KnobRange (c.index).snapToLegalValue (c.value);
        expectOutcome (expected);
    }

    applyBaseline();
    // NaN is ignored in every shared slot.
    for (int index = 0; index < KnobTable::sharedSlotCount; ++index)
        processor->setParameter (index, std::numeric_limits<float>::quiet_NaN());
    expectOutcome ({});

    // Indices outside the table read as 0.
    for (const int index : { -1, 41, 1000 })
        EXPECT_EQ (processor->getParameter (index), 0.0f);
}

// The host state's bytes as sessions saved so far hold them: the framework's wrapper around one
// line of XML, the twenty knobs, then both switches whether on or off.
TEST_F (ProcessorStateTest, TheHostStateIsWrittenByteForByteAsBefore)
{
    using namespace std::string_literals;
    const double knobValues[] = { 0.0, 0.05, 5.0, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45,
                                  0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 11.0 };
    const auto knobsWritten =
        "<Root><Knob0>0</Knob0><Knob1>0.05</Knob1><Knob2>5</Knob2><Knob3>0.15</Knob3><Knob4>0.2</Knob4>"
        "<Knob5>0.25</Knob5><Knob6>0.3</Knob6><Knob7>0.35</Knob7><Knob8>0.4</Knob8><Knob9>0.45</Knob9>"
        "<Knob10>0.5</Knob10><Knob11>0.55</Knob11><Knob12>0.6</Knob12><Knob13>0.65</Knob13>"
        "<Knob14>0.7</Knob14><Knob15>0.75</Knob15><Knob16>0.8</Knob16><Knob17>0.85</Knob17>"
        "<Knob18>0.9</Knob18><Knob19>11</Knob19>"s;
    // The framework wrapper's first 8 bytes, then the XML declaration and one space before the
    // root element.
    const auto header = "VC2!\xe0\x01\x00\x00<?xml version=\"1.0\" encoding=\"UTF-8\"?> "s;
    const struct
    {
        bool switchesOn;
        std::string bytes;
    } cases[] = {
        { false, header + knobsWritten + "<AutoGain>0</AutoGain><DualMono>0</DualMono></Root>\0"s },
        { true, header + knobsWritten + "<AutoGain>1</AutoGain><DualMono>1</DualMono></Root>\0"s },
    };

    for (int i = 0; i < knobCount; ++i)
        knob (i).setValue (knobValues[i], juce::sendNotificationSync);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.switchesOn ? "switches on" : "switches off");
        data().SetAutoGain (c.switchesOn);
        // ClearDualMono switches dual mono off, so the same knob values are written once with both
        // switches off and once with both on.
        c.switchesOn ? data().SetDualMono() : data().ClearDualMono();
        const auto state = stateOf (*processor);
        EXPECT_EQ (std::string (static_cast<const char*> (state.getData()), state.getSize()), c.bytes);
    }
}
