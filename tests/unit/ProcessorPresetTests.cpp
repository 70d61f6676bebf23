/*
 * Tests how the processor saves presets to files and loads them back. Each test moves knobs
 * through their sliders or writes a file's bytes, sets a save or load path on data(), and lets
 * serveRequests carry out the request. A save over an existing file does not write at once: it
 * queues a question whose answer callback lands in answers, and calling that callback with true or
 * false finishes or drops the write. Loads are checked with expectOutcome against the knobs, the
 * host values, the switch events and the mark. Every test starts from an empty preset folder that
 * TearDown removes again.
 */
#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include <sys/stat.h>

using namespace CoreTestSupport;
using namespace ProcessorFixture;
using GuiTestSupport::findAlertWindow;
using GuiTestSupport::findButton;
using GuiTestSupport::pumpUntil;
using GuiTestSupport::ScopedXErrorsIgnored;

namespace
{
// The XML declaration and one empty CRLF line, which the writer puts before the root element.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// A preset as the framework's writer lays it out.
std::string presetText (const std::vector<std::string>& texts)
{
    // For example, {"0", "0.05"} gives the declaration, "<Root>", "  <Knob0>0</Knob0>", "
    // <Knob1>0.05</Knob1>" and "</Root>", each line ending in CRLF. Each element is named after
    // its index in texts.
    std::string text = declaration + "<Root>\r\n";
    for (size_t i = 0; i < texts.size(); ++i)
        text += "  <Knob" + std::to_string (i) + ">" + texts[i] + "</Knob" + std::to_string (i) + ">\r\n";
    return text + "</Root>\r\n";
}

// Adds a preset folder that is fresh for each test to the processor fixture.
class ProcessorPresetTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        folder = TestEnvironment::home().getChildFile ("presets");
        // Deleting before creating means a file left by an earlier run cannot count as an existing
        // preset and trigger the replace question.
        folder.deleteRecursively();
        folder.createDirectory();
    }

    void TearDown() override
    {
        ProcessorTest::TearDown();
        // Write permission is given back to the folder and everything in it before the delete,
        // because one test takes every permission away from a file.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    juce::File presetFile (const char* name) { return folder.getChildFile (name); }

    // Knob i gets values[i]. The notification is synchronous, so the processor has seen every
    // value by the time this returns.
    void setKnobs (const std::vector<double>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            knob ((int) i).setValue (values[i], juce::sendNotificationSync);
    }

    // The save happens inside serveRequests. For a new file, the bytes can be read as soon as this
    // returns. For an existing file, a callback is added to answers and nothing is written yet.
    void save (const juce::File& file)
    {
        data().SetPresetToSave (file.getFullPathName());
        ASSERT_TRUE (serveRequests (data()));
    }

    // Like save, the load is applied inside serveRequests, so the outcome can be checked right
    // after the call.
    void load (const juce::String& path)
    {
        data().SetPresetToLoad (path);
        ASSERT_TRUE (serveRequests (data()));
    }

    juce::File folder;
};

// Values on the knobs' grid, and how the writer shows them.
const std::vector<double> someValues { 0.0, 0.05, 5.0, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45,
                                       0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 11.0 };
// These are the shortest texts the writer gives for someValues. Whole numbers have no decimal
// point, so 5.0 is written as "5" and 11.0 as "11".
const std::vector<std::string> someTexts { "0",   "0.05", "5",   "0.15", "0.2", "0.25", "0.3", "0.35", "0.4", "0.45",
                                           "0.5", "0.55", "0.6", "0.65", "0.7", "0.75", "0.8", "0.85", "0.9", "11" };
// Each entry differs from someValues at the same index, so the bytes of a file show which of the
// two sets was written.
const std::vector<double> otherValues { 0.01, 0.02, 3.0,  0.04, 0.06, 0.07, 0.08, 0.09, 0.11, 0.12,
                                        0.13, 0.14, 0.16, 0.17, 0.18, 0.19, 0.21, 0.22, 0.23, 1.0 };
const std::vector<std::string> otherTexts { "0.01", "0.02", "3",    "0.04", "0.06", "0.07", "0.08",
                                            "0.09", "0.11", "0.12", "0.13", "0.14", "0.16", "0.17",
                                            "0.18", "0.19", "0.21", "0.22", "0.23", "1" };
}   // namespace

// A new file is written straight away, with no question in answers, and the preset list is flagged
// as changed.
TEST_F (ProcessorPresetTest, SavedPresetHoldsTheKnobValuesInTheWritersLayout)
{
    setKnobs (someValues);
    const auto file = presetFile ("new.fxb");
    save (file);

    EXPECT_EQ (readBytes (file), presetText (someTexts));
    EXPECT_TRUE (answers->empty());
    EXPECT_TRUE (data().GetPresetListChanged());
}

// A preset file's bytes as the files saved so far hold them: the knobs only, also while both
// switches are on, so that loading a preset leaves auto gain and dual mono as they are.
TEST_F (ProcessorPresetTest, APresetIsWrittenByteForByteAsBeforeWithoutTheSwitches)
{
    setKnobs (someValues);
    data().SetAutoGain (true);
    data().SetDualMono();
    const auto file = presetFile ("switches.fxb");
    save (file);

    // The expected bytes are spelled out rather than built with presetText, and they hold no
    // AutoGain or DualMono element.
    EXPECT_EQ (
        readBytes (file),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Root>\r\n"
        "  <Knob0>0</Knob0>\r\n  <Knob1>0.05</Knob1>\r\n  <Knob2>5</Knob2>\r\n  <Knob3>0.15</Knob3>\r\n"
        "  <Knob4>0.2</Knob4>\r\n  <Knob5>0.25</Knob5>\r\n  <Knob6>0.3</Knob6>\r\n  <Knob7>0.35</Knob7>\r\n"
        "  <Knob8>0.4</Knob8>\r\n  <Knob9>0.45</Knob9>\r\n  <Knob10>0.5</Knob10>\r\n  <Knob11>0.55</Knob11>\r\n"
        "  <Knob12>0.6</Knob12>\r\n  <Knob13>0.65</Knob13>\r\n  <Knob14>0.7</Knob14>\r\n  <Knob15>0.75</Knob15>\r\n"
        "  <Knob16>0.8</Knob16>\r\n  <Knob17>0.85</Knob17>\r\n  <Knob18>0.9</Knob18>\r\n  <Knob19>11</Knob19>\r\n"
        "</Root>\r\n");
}

TEST_F (ProcessorPresetTest, SaveThatCannotWriteIsSilent)
{
    // Each of these paths cannot take a file: a directory, a file in a missing directory, an empty
    // path and a path that is not absolute.
    const juce::String targets[] = {
        folder.getFullPathName(),                                    // a folder
        folder.getChildFile ("missing/new.fxb").getFullPathName(),   // inside a folder that does not exist
        "",                                                          // no path
        "relative.fxb",
    };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target);
        data().SetPresetToSave (target);
        ASSERT_TRUE (serveRequests (data()));
        // A failed write still reports the preset list as changed, and it queues no question.
        EXPECT_TRUE (data().CheckPresetListChanged());
        EXPECT_TRUE (answers->empty());
    }
    // Nothing was created: the folder is still an empty directory, and the relative name was not
    // placed in the working directory.
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative.fxb").exists());
}

TEST_F (ProcessorPresetTest, ReplacingAskedFirstAndWritesTheValuesOfTheMomentOfTheAnswer)
{
    const auto file = presetFile ("existing.fxb");
    writeBytes (file, "old");
    setKnobs (someValues);
    save (file);

    ASSERT_EQ (answers->size(), 1u);
    EXPECT_TRUE (data().CheckPresetListChanged());
    EXPECT_EQ (readBytes (file), "old");

    // The knobs move after the question but before the answer. The file then holds otherTexts, so
    // the values are read when the answer comes, not when the save was asked for.
    setKnobs (otherValues);
    (*answers)[0](true);
    EXPECT_EQ (readBytes (file), presetText (otherTexts));

    // Asked again, answered "Ok" again: still one element per knob.
    save (file);
    // The second save over the same file asks again instead of reusing the first answer.
    ASSERT_EQ (answers->size(), 2u);
    (*answers)[1](true);
    EXPECT_EQ (readBytes (file), presetText (otherTexts));
}

TEST_F (ProcessorPresetTest, CancelLeavesTheFileAlone)
{
    const auto file = presetFile ("existing.fxb");
    writeBytes (file, "old");
    save (file);

    ASSERT_EQ (answers->size(), 1u);
    EXPECT_TRUE (data().GetPresetListChanged());
    (*answers)[0](false);
    EXPECT_EQ (readBytes (file), "old");
}

TEST_F (ProcessorPresetTest, AnAnswerWritesTheFileItWasAskedAbout)
{
    // Each answer is bound to the file it was asked about. Answering the first question with true
    // writes only first.txt's file, and answering the second with false keeps second's bytes.
    const auto first = presetFile ("first.fxb");
    const auto second = presetFile ("second.fxb");
    writeBytes (first, "first");
    writeBytes (second, "second");

    setKnobs (someValues);
    save (first);
    save (second);
    ASSERT_EQ (answers->size(), 2u);

    (*answers)[0](true);
    EXPECT_EQ (readBytes (first), presetText (someTexts));
    EXPECT_EQ (readBytes (second), "second");

    (*answers)[1](false);
    EXPECT_EQ (readBytes (second), "second");
}

TEST_F (ProcessorPresetTest, AnAnswerAfterTheInstanceIsGoneWritesNothing)
{
    const auto file = presetFile ("existing.fxb");
    writeBytes (file, "old");
    save (file);
    ASSERT_EQ (answers->size(), 1u);

    // The processor is destroyed while its question is still pending. Calling the callback after
    // that writes nothing.
    processor.reset();
    (*answers)[0](true);
    EXPECT_EQ (readBytes (file), "old");
}

// The framework's own box, on the Xvfb display: a click on "Ok" or "Cancel".
TEST_F (ProcessorPresetTest, TheRealQuestionIsAnsweredByItsButtons)
{
    // X errors are ignored while this object lives.
    const ScopedXErrorsIgnored xErrors;
    processor.reset();
    // The processor is built directly instead of through the fixture, so the question shows up as
    // a real alert window that findAlertWindow can find.
    processor = std::make_unique<VellmorinProcessor>();
    setKnobs (someValues);

    struct Case
    {
        const char* button;
        std::string fileAfterwards;
    };
    // Cancel must leave "old" in the file, and Ok must write someTexts. Each case writes "old"
    // again before it saves.
    const Case cases[] = { { "Cancel", "old" }, { "Ok", presetText (someTexts) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        const auto file = presetFile ("existing.fxb");
        writeBytes (file, "old");
        save (file);

        auto* window = findAlertWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Preset already exists");
        EXPECT_EQ (readBytes (file), "old");

        auto* button = findButton (*window, c.button);
        ASSERT_NE (button, nullptr);
        button->triggerClick();

        // First the loop waits until the box has closed. Then more pumping lets whatever the click
        // queued run before the file is read.
        EXPECT_TRUE (pumpUntil ([] { return findAlertWindow() == nullptr; }));
        pump (50);
        EXPECT_EQ (readBytes (file), c.fileAfterwards);
    }
}

TEST_F (ProcessorPresetTest, LoadAppliesWhatTheFileHolds)
{
    // The knob elements are placed inside root with no declaration in front. The case that uses
    // this expects nothing to be applied and the mark to stay set.
    const auto knobTexts = [] (const std::vector<std::string>& texts) { return root (knobElements (texts)); };
    // Builds an outcome where every knob gets values[i] and every knob except KnobMode also gets
    // its host value as a float. For otherValues, knob 2 gets 3.0 but has no written entry.
    const auto everyKnob = [] (const std::vector<double>& values, const std::string& switches, bool stateLoaded)
    {
        Outcome outcome;
        for (int i = 0; i < knobCount; ++i)
        {
            outcome.knobs[i] = values[(size_t) i];
            if (i != KnobMode)
                outcome.written[i] = (float) values[(size_t) i];
        }
        outcome.switches = switches;
        outcome.stateLoaded = stateLoaded;
        return outcome;
    };
    // Turns a host state chunk into raw bytes, so that it can be stored as a preset file and
    // loaded like one.
    const auto chunkBytes = [] (const std::string& xml)
    {
        const auto chunk = hostChunk (xml);
        return std::string (static_cast<const char*> (chunk.getData()), chunk.getSize());
    };
    // With knob 3's text empty, knob 3 is left as it is and the other knobs are applied. The mark,
    // which was set before, ends up clear.
    auto oneEmpty = otherTexts;
    oneEmpty[3] = "";
    auto oneEmptyOutcome = everyKnob (otherValues, "autoGain=1 dualMono=1", false);
    oneEmptyOutcome.knobs.erase (3);
    oneEmptyOutcome.written.erase (3);

    struct Case
    {
        const char* name;
        std::string bytes;
        bool markBefore;
        Outcome expected;
    };
    // markBefore sets the mark before the load, and expected.stateLoaded is the mark after it. A
    // file that is rejected as a whole leaves the mark as it was. An applied preset never sets the
    // mark itself. An out-of-range value or a text that holds no number clears it.
    const Case cases[] = {
        { "a preset as written", presetText (otherTexts), false,
          everyKnob (otherValues, "autoGain=1 dualMono=1", false) },
        { "a preset never sets the mark", presetText (otherTexts), true,
          everyKnob (otherValues, "autoGain=1 dualMono=1", true) },
        { "a host state chunk",
          chunkBytes (root (knobElements (otherTexts) + "<AutoGain>0</AutoGain><DualMono>0</DualMono>")), false,
          everyKnob (otherValues, "autoGain=0 dualMono=0 autoGainChanged dualMonoOff showStereoView", false) },
        { "DualMono 0 switches dual mono off",
          " " + root ("<DualMono>0</DualMono>"),
          true,
          { {}, {}, "autoGain=1 dualMono=0 dualMonoOff showStereoView", true } },
        { "DualMono 1",
          " " + root ("<DualMono>1</DualMono>"),
          true,
          { {}, {}, "autoGain=1 dualMono=1 dualMonoOn showDualMonoView", true } },
        { "marker at the first byte only", knobTexts (otherTexts), true, { {}, {}, "autoGain=1 dualMono=1", true } },
        { "zero preset", presetText (repeated ("0")), true, { {}, {}, "autoGain=1 dualMono=1", true } },
        { "one empty knob text", presetText (oneEmpty), true, oneEmptyOutcome },
        { "out of range",
          " " + root ("<Knob5>13</Knob5>"),
          true,
          { { { 5, 1.0 } }, { { 5, 13.0f } }, "autoGain=1 dualMono=1", false } },
        { "Mode 7 moves the knob only",
          " " + root ("<Knob2>7</Knob2>"),
          true,
          { { { 2, 7.0 } }, {}, "autoGain=1 dualMono=1", true } },
        { "no number",
          " " + root ("<Knob4>abc</Knob4><Knob6>0.3</Knob6>"),
          true,
          { { { 6, 0.3 } }, { { 6, 0.3f } }, "autoGain=1 dualMono=1", false } },
        { "text too short before a NUL",
          std::string ("A\0", 2) + root ("<Knob6>0.3</Knob6>"),
          true,
          { {}, {}, "autoGain=1 dualMono=1", true } },
        { "not valid UTF-8",
          " " + root ("<Knob6>0.3</Knob6><X>\xff</X>"),
          true,
          { {}, {}, "autoGain=1 dualMono=1", true } },
        { "does not parse", " <Root><Knob6>0.3</Knob6>", true, { {}, {}, "autoGain=1 dualMono=1", true } },
        { "empty file", "", true, { {}, {}, "autoGain=1 dualMono=1", true } },
    };

    const auto file = presetFile ("load.fxb");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // When the mark must be clear beforehand, a document whose only knob text is empty clears
        // it without changing anything else.
        applyBaseline();
        if (! c.markBefore)
            restore (root ("<Knob0></Knob0>"));
        ASSERT_EQ (processor->IsStateLoaded(), c.markBefore);

        writeBytes (file, c.bytes);
        load (file.getFullPathName());
        expectOutcome (c.expected);
    }

    // With the zero-preset setting off, an all-zero preset is an ordinary one.
    applyBaseline();
    data().SetZeroPreset (false);
    writeBytes (file, presetText (repeated ("0")));
    load (file.getFullPathName());
    // All twenty zeros are applied as ordinary values, and the mark set by the last case stays
    // set.
    expectOutcome (everyKnob (std::vector<double> (knobCount, 0.0), "autoGain=1 dualMono=1", true));
}

TEST_F (ProcessorPresetTest, LoadOfWhatIsNoReadablePresetChangesNothing)
{
    const auto garbageFile = presetFile ("garbage.fxb");
    {
        // Ten MiB of random bits. The fixed seed gives the same bytes on every run.
        juce::MemoryBlock noise (10 * 1024 * 1024);
        juce::Random (4).fillBitsRandomly (noise.getData(), noise.getSize());
        garbageFile.replaceWithData (noise.getData(), noise.getSize());
    }

    // A directory, a missing file, unreadable noise and an empty path must each leave everything
    // exactly as the baseline set it.
    const juce::String paths[] = {
        folder.getFullPathName(),
        presetFile ("missing.fxb").getFullPathName(),
        garbageFile.getFullPathName(),
        "",
    };

    applyBaseline();
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        load (path);
        expectOutcome ({});
    }
}

TEST_F (ProcessorPresetTest, LoadOfAnUnreadableFileChangesNothing)
{
    const auto file = presetFile ("locked.fxb");
    writeBytes (file, presetText (otherTexts));
    // Mode 0 takes away every permission. If the file can still be opened, this user ignores
    // permissions, the case cannot be set up, and the test is skipped.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    if (juce::FileInputStream (file).openedOk())
        GTEST_SKIP() << "this user reads files whatever their permissions";

    applyBaseline();
    load (file.getFullPathName());
    expectOutcome ({});
}

TEST_F (ProcessorPresetTest, LoadAndSaveRequestedInOneTickLoadFirst)
{
    const auto source = presetFile ("source.fxb");
    const auto target = presetFile ("target.fxb");
    writeBytes (source, presetText (otherTexts));
    setKnobs (someValues);

    // Both requests are pending when a single serveRequests runs.
    data().SetPresetToLoad (source.getFullPathName());
    data().SetPresetToSave (target.getFullPathName());
    ASSERT_TRUE (serveRequests (data()));

    // The target holds the values loaded from source, not the someValues set before, so the load
    // is served before the save.
    EXPECT_EQ (readBytes (target), presetText (otherTexts));
}
