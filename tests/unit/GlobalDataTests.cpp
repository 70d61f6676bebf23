/*
 * Tests GlobalData, the shared store whose setters keep a value and raise a flag that a matching
 * Check call reports once and then clears. It also covers how the device IP is split into spaced
 * display parts, how the frame rate and timer interval are derived, bounds checks on lists and
 * knob slots, and how the serial is cut before it reaches the settings file. The fixture's
 * settings writer puts GuiSettings.txt in the settings folder, and tests compare it byte for byte
 * with BuildGuiSettingsText. Further tests cover log lines for quit and finder-done, writes from
 * several threads at once, and the UTC send timestamp.
 */
#include "CoreTestSupport.h"

#include "core/GlobalData.h"
#include "core/SafeAndLoad.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <regex>
#include <thread>
#include <vector>

using namespace CoreTestSupport;

namespace
{
class GlobalDataTest : public ::testing::Test
{
protected:
    // Emptying the product folder first lets tests assert that the settings file does not exist
    // yet, and keeps log lines from earlier tests out of logText.
    void SetUp() override { TestEnvironment::clearProductFolder(); }

    juce::File guiSettingsFile()
    {
        // A throwaway SafeAndLoad on the fixture's objects is built only to ask where the settings
        // folder lies, so this path is the one the writer uses.
        return SafeAndLoad (&data, &constants).GetSettingsFolder().getChildFile ("GuiSettings.txt");
    }

    // What the file must hold for the current values.
    std::string expectedFileBytes()
    {
        // The text builder ends lines with "\n" but the file holds "\r\n", so the comparison
        // converts first.
        return juce::String (data.BuildGuiSettingsText()).replace ("\n", "\r\n").toStdString();
    }

    // Declared before data on purpose: members are built in declaration order, and data and its
    // writer take this object's address.
    ProductConstants constants;
    GlobalData data { &constants, SafeAndLoad::GuiSettingsWriter (&constants) };
};

// One row per setter: raise stores a value and sets its flag, consume is the Check call that
// reports and clears the flag, and valueStored tests that the value can be read back.
struct OneShotCase
{
    const char* name;
    std::function<void (GlobalData&)> raise;
    std::function<bool (GlobalData&)> consume;
    std::function<bool (const GlobalData&)> valueStored;
};
}   // namespace

TEST_F (GlobalDataTest, SettersWithAFlagStoreTheValueAndRaiseTheFlagOnce)
{
    // Note the SetProgram row: index 4 goes in and GetProgramNumber reports 5, one above the index
    // passed.
    const OneShotCase cases[] = {
        { "SetDualMono", [] (GlobalData& d) { d.SetDualMono(); }, [] (GlobalData& d) { return d.CheckDualMonoOn(); },
          [] (const GlobalData& d) { return d.GetDualMono(); } },
        { "ClearDualMono",
          [] (GlobalData& d)
          {
              // Set first, so that ClearDualMono acts on a stored true value and the flag read
              // back is the Off flag.
              d.SetDualMono();
              d.ClearDualMono();
          },
          [] (GlobalData& d) { return d.CheckDualMonoOff(); }, [] (const GlobalData& d) { return ! d.GetDualMono(); } },
        { "SetAutoGain", [] (GlobalData& d) { d.SetAutoGain (true); },
          [] (GlobalData& d) { return d.CheckAutoGainChanged(); },
          [] (const GlobalData& d) { return d.GetAutoGain(); } },
        { "SetSwitch22", [] (GlobalData& d) { d.SetSwitch22 (true); },
          [] (GlobalData& d) { return d.CheckSwitch22Changed(); },
          [] (const GlobalData& d) { return d.GetSwitch22(); } },
        { "SetBypass", [] (GlobalData& d) { d.SetBypass (2); }, [] (GlobalData& d) { return d.CheckBypassChanged(); },
          [] (const GlobalData& d) { return d.GetBypass() == 2; } },
        { "SetScreenBrightness", [] (GlobalData& d) { d.SetScreenBrightness (0.5f); },
          [] (GlobalData& d) { return d.CheckScreenBrightnessChanged(); },
          [] (const GlobalData& d) { return d.GetScreenBrightness() == 0.5f; } },
        { "SetProgram", [] (GlobalData& d) { d.SetProgram (4); },
          [] (GlobalData& d) { return d.CheckProgramChanged(); },
          [] (const GlobalData& d) { return d.GetProgramNumber() == 5; } },
        { "SetDeviceFound", [] (GlobalData& d) { d.SetDeviceFound(); },
          [] (GlobalData& d) { return d.CheckMacRefreshRequest(); },
          [] (const GlobalData& d) { return d.GetDeviceFound(); } },
        { "SetPresetToSave", [] (GlobalData& d) { d.SetPresetToSave ("/p/a.fxb"); },
          [] (GlobalData& d) { return d.CheckSavePresetRequest(); },
          [] (const GlobalData& d) { return d.GetPresetFilePath() == "/p/a.fxb"; } },
        { "SetPresetToLoad", [] (GlobalData& d) { d.SetPresetToLoad ("/p/b.fxb"); },
          [] (GlobalData& d) { return d.CheckLoadPresetRequest(); },
          [] (const GlobalData& d) { return d.GetPresetToLoad() == "/p/b.fxb"; } },
        { "SetKnobValue", [] (GlobalData& d) { d.SetKnobValue (KnobClipLeds, 9.0f); },
          [] (GlobalData& d) { return d.CheckKnobChanged (KnobClipLeds); },
          [] (const GlobalData& d) { return d.GetKnobValue (KnobClipLeds) == 9.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new object per row, so that a flag raised by one row can never satisfy the Check of
        // another.
        GlobalData fresh (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
        c.raise (fresh);
        EXPECT_TRUE (c.valueStored (fresh));
        EXPECT_TRUE (c.consume (fresh));
        // The second Check is false because the first one cleared the flag; the value read on the
        // next line is still there, so consuming clears only the flag.
        EXPECT_FALSE (c.consume (fresh));
        EXPECT_TRUE (c.valueStored (fresh));
    }
}

TEST_F (GlobalDataTest, ClipBitsRaiseOnlyTheirOwnSlot)
{
    data.SetKnobValue (KnobClipLeds, 5.0f);
    // Every slot below the last must stay unflagged, so the clip write raises no flag in another
    // slot.
    for (int i = 0; i < KnobTable::sharedSlotCount - 1; ++i)
        EXPECT_FALSE (data.GetKnobChanged (i)) << i;
    EXPECT_TRUE (data.GetKnobChanged (KnobClipLeds));
}

TEST_F (GlobalDataTest, SplitIpSpacesEveryCharacter)
{
    struct Case
    {
        const char* ip;
        const char* octets[4];
    };
    // Each character is followed by a space, and the parts are cut at dots. Parts missing at the
    // end repeat the text after the last dot ("1.2" gives "2 " three times). Empty text between
    // dots gives "", and parts past the fourth are dropped.
    const Case cases[] = {
        { "10.0.0.25", { "1 0 ", "0 ", "0 ", "2 5 " } },
        { "192.168.1.1", { "1 9 2 ", "1 6 8 ", "1 ", "1 " } },
        { "", { "", "", "", "" } },
        { "abc", { "a b c ", "a b c ", "a b c ", "a b c " } },   // no dot: every part repeats the rest
        { "1.2", { "1 ", "2 ", "2 ", "2 " } },
        { "1..2", { "1 ", "", "2 ", "2 " } },
        { "1.2.3.4.5", { "1 ", "2 ", "3 ", "4 " } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ip);
        data.SetDeviceIp (c.ip);
        EXPECT_EQ (data.GetDeviceIp(), c.ip);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (data.GetIpOctet (k), c.octets[k]) << k;
    }

    // Only the display parts change: the stored IP keeps "1.2.3.4.5" from the last row, and part 3
    // becomes "1 0 ".
    data.SplitIp ("7.8.9.10");   // the display parts only
    EXPECT_EQ (data.GetIpOctet (3), "1 0 ");
    EXPECT_EQ (data.GetDeviceIp(), "1.2.3.4.5");
    // Indexes outside 0 to 3 read as "".
    EXPECT_EQ (data.GetIpOctet (4), "");
    EXPECT_EQ (data.GetIpOctet (-1), "");
}

TEST_F (GlobalDataTest, FrameRate)
{
    struct Case
    {
        int requested;
        int fps;
        int interval;
        bool raised;
    };
    // The interval is 1000 divided by the rate in whole ms: 60 gives 16 and 30 gives 33. At 5000
    // the division gives 0, which is raised to 1. Zero or a negative rate leaves the default of 30
    // and raises no flag.
    const Case cases[] = {
        { 60, 60, 16, true },    { 1, 1, 1000, true },  { 30, 30, 33, true },
        { 0, 30, 33, false },    { -5, 30, 33, false },   // ignored: no division by zero
        { 5000, 5000, 1, true },                          // never a 0 ms timer period
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        // A fresh object per row, so an ignored request shows the default of 30 and not the rate
        // of the row before.
        GlobalData fresh (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
        fresh.SetFPS (c.requested);
        EXPECT_EQ (fresh.GetFps(), c.fps);
        EXPECT_EQ (fresh.GetFrameInterval(), c.interval);
        EXPECT_EQ (fresh.CheckFpsChanged(), c.raised);
    }
}

TEST_F (GlobalDataTest, CheckFpsChangedWritesTheFileOnce)
{
    data.SetFPS (50);
    // The file is written when the flag is consumed, not when the rate is set.
    EXPECT_FALSE (guiSettingsFile().exists());   // setting the rate alone writes nothing

    EXPECT_TRUE (data.CheckFpsChanged());
    EXPECT_EQ (readBytes (guiSettingsFile()), expectedFileBytes());
    EXPECT_NE (readBytes (guiSettingsFile()).find ("FPS = 50;\r\n"), std::string::npos);

    guiSettingsFile().deleteFile();
    // Once the flag is cleared, a second check neither reports nor writes, so the deleted file
    // stays gone.
    EXPECT_FALSE (data.CheckFpsChanged());
    EXPECT_FALSE (guiSettingsFile().exists());
}

TEST_F (GlobalDataTest, IndexesOutsideTheTablesAreIgnored)
{
    // For each list, indexes 0 to lastListIndex can be written. -1 and listSize are ignored on
    // writes and read as "", and index 1, never written, reads "", so entries start empty.
    for (int l = 0; l < static_cast<int> (GlobalData::List::count); ++l)
    {
        const auto list = static_cast<GlobalData::List> (l);
        data.SetListEntry (list, 0, "zero");
        data.SetListEntry (list, GlobalData::lastListIndex, "last");
        data.SetListEntry (list, -1, "below");
        data.SetListEntry (list, GlobalData::listSize, "beyond");

        EXPECT_EQ (data.GetListEntry (list, 0), "zero");
        EXPECT_EQ (data.GetListEntry (list, GlobalData::lastListIndex), "last");
        EXPECT_EQ (data.GetListEntry (list, -1), "");
        EXPECT_EQ (data.GetListEntry (list, GlobalData::listSize), "");
        EXPECT_EQ (data.GetListEntry (list, 1), "");
    }
    EXPECT_EQ (data.GetListEntry (GlobalData::List::count, 1), "");

    // Knob writes outside 0 to sharedSlotCount-1 must neither store a value nor raise any slot's
    // flag.
    data.SetKnobValue (-1, 1.0f);
    data.SetKnobValue (KnobTable::sharedSlotCount, 1.0f);
    data.SetManualOverwrite (20, true);
    EXPECT_EQ (data.GetKnobValue (KnobTable::sharedSlotCount), 0.0f);
    EXPECT_FALSE (data.CheckKnobChanged (-1));
    EXPECT_FALSE (data.GetManualOverwrite (20));
    for (int i = 0; i < KnobTable::sharedSlotCount; ++i)
        EXPECT_FALSE (data.GetKnobChanged (i)) << i;
}

TEST_F (GlobalDataTest, SerialIsCutBeforeAnythingThatWouldShiftTheFile)
{
    // The serial is cut at its first ';', CR, tab or DEL byte, so it cannot end its line early or
    // add lines. Multibyte UTF-8 passes unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "VM-2024-0815", "VM-2024-0815" },
        { "AB;C", "AB" },
        { "AB\r\nFPS = 1;", "AB" },
        { "A\tB", "A" },
        { "A\x7f"
          "B",
          "A" },
        { ";", "" },
        { "", "" },
        { "Gr\xc3\xbc\xc3\x9f"
          "e",
          "Gr\xc3\xbc\xc3\x9f"
          "e" },
    };

    for (const auto& [given, stored] : cases)
    {
        SCOPED_TRACE (given);
        data.SetSerial (given);
        EXPECT_EQ (data.GetSerial(), stored);
        EXPECT_EQ (readBytes (guiSettingsFile()), expectedFileBytes());
        // Unlike the rate, the serial is written at once. The serial line must be followed
        // straight by the default "FPS = 30;" line, so no injected line slipped in between.
        EXPECT_NE (readBytes (guiSettingsFile()).find ("Serial = " + std::string (stored) + ";\r\nFPS = 30;"),
                   std::string::npos);
    }
}

TEST_F (GlobalDataTest, TheSameSerialRewritesTheFile)
{
    data.SetSerial ("S1");
    guiSettingsFile().deleteFile();
    // Storing an unchanged serial still rewrites the file.
    data.SetSerial ("S1");
    EXPECT_EQ (readBytes (guiSettingsFile()), expectedFileBytes());
}

TEST_F (GlobalDataTest, QuitAndFinderDoneAreLogged)
{
    data.SetPleaseExit();
    data.SetDeviceFinderDone();

    EXPECT_TRUE (data.GetPleaseExit());
    EXPECT_FALSE (data.GetDeviceFinderRunning());
    const auto log = logText();
    // Log lines have the form code:::message:::bare source name:::line:::CRLF. Quitting logs with
    // code 0 and finder-done with code 100.
    EXPECT_TRUE (
        std::regex_search (log, std::regex ("(^|\n)0:::Please quit right now!:::GlobalData\\.cpp:::[0-9]+:::\r\n")));
    EXPECT_TRUE (std::regex_search (
        log, std::regex ("(^|\n)100:::device finder done gesetzt:::GlobalData\\.cpp:::[0-9]+:::\r\n")));
}

TEST_F (GlobalDataTest, ConcurrentSettersNeverTearTheFile)
{
    constexpr int rounds = 150;
    // The file exists before the reader starts, so a missing file never counts as a torn read.
    data.SetSize (0.1f);   // the file exists from here on

    std::atomic<bool> writing { true };
    std::vector<std::string> torn;
    std::thread reader (
        [&]
        {
            // Every read must match the whole six-line file. MonoMode stays 0 because no setter
            // here touches dual mono, and the serial pattern accepts "SN" plus digits.
            const std::regex wholeFile ("Size = [-0-9.e+]+;\r\nKnob Resolution = -?[0-9]+;\r\nSerial = [A-Z0-9]*;\r\n"
                                        "FPS = [0-9]+;\r\nZeroPreset = [01];\r\nMonoMode = 0;\r\n");
            while (writing.load())
            {
                const auto bytes = readBytes (guiSettingsFile());
                if (! std::regex_match (bytes, wholeFile))
                    torn.push_back (bytes);
            }
        });

    std::vector<std::thread> setters;
    setters.emplace_back (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
                data.SetSize (0.01f * (float) i);
        });
    setters.emplace_back (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
                data.SetKnobResolution ((float) i);
        });
    setters.emplace_back (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
                data.SetSerial ("SN" + std::to_string (i));
        });
    setters.emplace_back (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
                data.SetZeroPreset (i % 2 == 0);
        });
    for (auto& setter : setters)
        setter.join();
    // Cleared only after every setter has joined, so the reader also checks the files left by the
    // last writes.
    writing = false;
    reader.join();

    EXPECT_TRUE (torn.empty()) << torn.size() << " torn reads, first:\n"
                               << (torn.empty() ? "" : juce::String (torn.front()).replace ("\r", "<CR>").toStdString())
                               << " size " << (torn.empty() ? 0 : torn.front().size());
    // The last writer built its text after every other setter had stored its value.
    EXPECT_EQ (readBytes (guiSettingsFile()), expectedFileBytes());
}

TEST_F (GlobalDataTest, LastSendTimeIsUtcNow)
{
    const auto before = juce::Time::getCurrentTime();
    const auto stamp = GlobalData::SystemTime::now();
    // now() gives the month from 1, and juce::Time counts months from 0. The final false makes
    // juce read the fields as UTC rather than local time.
    const juce::Time utc (stamp.year, stamp.month - 1, stamp.day, stamp.hour, stamp.minute, stamp.second,
                          stamp.milliseconds, false);

    EXPECT_NEAR ((double) utc.toMilliseconds(), (double) before.toMilliseconds(), 2000.0);

    const std::time_t seconds = (std::time_t) (utc.toMilliseconds() / 1000);
    // dayOfWeek counts from Sunday = 0, like tm_wday from gmtime for the same second.
    EXPECT_EQ (stamp.dayOfWeek, std::gmtime (&seconds)->tm_wday);
    // Only the year is compared, because the stored stamp and now() are taken at different
    // moments.
    EXPECT_EQ (data.GetLastSendSystemTime().year, stamp.year);
}
