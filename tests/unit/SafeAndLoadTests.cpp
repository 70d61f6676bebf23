/*
 * Exercises SafeAndLoad, which keeps per-instance settings in a numbered folder under the product
 * folder, together with GlobalData, whose setters write GuiSettings.txt back through the writer
 * made by SafeAndLoad::GuiSettingsWriter. The fixture deletes the maker folder, the product
 * folder's parent, before and after each test, so every case starts without the tree. The tests
 * cover a fresh install, round trips, the positional parser of the settings file, the IP file, the
 * folder chosen per master or slave number, and failures: a file where a folder belongs, a
 * read-only folder, no local application data folder and a replacement that cannot land. Negative
 * results mean failure.
 */
#include "CoreTestSupport.h"

#include "core/GlobalData.h"
#include "core/SafeAndLoad.h"

#include <gtest/gtest.h>

using namespace CoreTestSupport;

namespace
{
// Exact bytes written for default settings: six items, each "name = value;" ended by CR LF. Knob
// Resolution is written as 0 although the default reads 0.001, so loading this file changes that
// value.
const std::string freshInstanceFile =
    "Size = 0.1;\r\nKnob Resolution = 0;\r\nSerial = ;\r\nFPS = 30;\r\nZeroPreset = 1;\r\nMonoMode = 0;\r\n";

class SafeAndLoadTest : public ::testing::Test
{
protected:
    // Cleaning both before and after keeps a failed test from leaving files for the next.
    void SetUp() override { removeMakerFolder(); }
    void TearDown() override { removeMakerFolder(); }

    // Removing this parent also removes every instance folder and the blocking files the failure
    // tests place at any level.
    static juce::File makerFolder() { return TestEnvironment::productFolder().getParentDirectory(); }

    // Also when a test left a regular file in its place.
    static void removeMakerFolder()
    {
        makerFolder().deleteRecursively();
        makerFolder().deleteFile();
    }

    // Instance folders sit directly in the product folder, named by number: "0", "1", "12".
    static juce::File instanceFolder (const juce::String& name)
    {
        return TestEnvironment::productFolder().getChildFile (name);
    }

    // A GlobalData that already holds values other than the defaults, so "kept" is visible.
    std::unique_ptr<GlobalData> loadedInstance (const std::string& guiSettings)
    {
        auto data = std::make_unique<GlobalData> (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
        // Size 0.25 and 45 fps differ from the defaults 0.1 and 30, so a value the file fails to
        // set shows as kept. CheckFpsChanged consumes the flag SetFPS raised, and the knob
        // resolution flag is cleared, so flags seen afterwards come from the load alone.
        data->SetSize (0.25f);
        data->SetFPS (45);
        data->CheckFpsChanged();
        data->SetKnobResolutionChanged (false);
        // Written after the setters, since each setter rewrites GuiSettings.txt through the writer
        // and would replace the test content.
        writeBytes (instanceFolder ("0").getChildFile ("GuiSettings.txt"), guiSettings);
        return data;
    }

    // Passed by address to every GlobalData and SafeAndLoad; as a fixture member it outlives the
    // objects a test body creates.
    ProductConstants constants;
};

// Values an instance should hold after a load; fpsRaised is what CheckFpsChanged reports, true
// when the load changed the frame rate.
struct Expected
{
    float size;
    float knobResolution;
    std::string serial;
    int fps;
    bool fpsRaised;
    bool zeroPreset;
};

// The frame interval is checked as 1000 divided by the rate in whole milliseconds: 45 fps gives
// 22, 30 gives 33.
void expectSettings (GlobalData& data, const Expected& expected)
{
    EXPECT_FLOAT_EQ (data.GetGuiSize(), expected.size);
    EXPECT_FLOAT_EQ (data.GetKnobResolution(), expected.knobResolution);
    EXPECT_EQ (data.GetSerial(), expected.serial);
    EXPECT_EQ (data.GetFps(), expected.fps);
    EXPECT_EQ (data.GetFrameInterval(), 1000 / expected.fps);
    EXPECT_EQ (data.CheckFpsChanged(), expected.fpsRaised);
    EXPECT_EQ (data.GetZeroPreset(), expected.zeroPreset);
}
}   // namespace

TEST_F (SafeAndLoadTest, FreshInstall)
{
    GlobalData data (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
    SafeAndLoad files (&data, &constants);

    // Without a settings file the load fails but still creates folder 0 and writes no file,
    // leaving size 0.1, knob resolution 0.001, 30 fps and zero preset on.
    EXPECT_LT (files.LoadVellmorGuiSettings(), 0);
    EXPECT_TRUE (instanceFolder ("0").isDirectory());
    EXPECT_FALSE (instanceFolder ("0").getChildFile ("GuiSettings.txt").exists());
    EXPECT_FALSE (data.GetKnobResolutionChanged());
    expectSettings (data, { 0.1f, 0.001f, "", 30, false, true });

    // With no IP.txt, LoadFiles reports 0 and the address stays empty.
    EXPECT_EQ (files.LoadFiles(), 0);
    EXPECT_EQ (data.GetDeviceIp(), "");

    // Setting the size, even to its current value, writes the whole file through the writer.
    data.SetSize (0.1f);
    EXPECT_EQ (readBytes (instanceFolder ("0").getChildFile ("GuiSettings.txt")), freshInstanceFile);
}

TEST_F (SafeAndLoadTest, LoadingTheFreshFileWritesItBackOnce)
{
    auto data = loadedInstance (freshInstanceFile);
    // The load moves the frame rate from 45 to 30, raising its flag, and the knob resolution from
    // 0.001 to 0, flagging that change; the file is rewritten with identical bytes.
    EXPECT_EQ (SafeAndLoad (data.get(), &constants).LoadVellmorGuiSettings(), 1);

    expectSettings (*data, { 0.1f, 0.0f, "", 30, true, true });
    EXPECT_TRUE (data->CheckKnobResolutionChanged());
    EXPECT_EQ (readBytes (instanceFolder ("0").getChildFile ("GuiSettings.txt")), freshInstanceFile);
}

TEST_F (SafeAndLoadTest, RoundTrip)
{
    {
        // The block ends the writer before the reader exists, so the bytes checked are only what
        // its setters wrote.
        GlobalData writer (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
        writer.SetSize (0.5f);
        writer.SetKnobResolution (250.0f);
        writer.SetSerial ("VM-0815");
        writer.SetZeroPreset (false);
        writer.SetFPS (60);
        writer.CheckFpsChanged();
    }
    const auto written = readBytes (instanceFolder ("0").getChildFile ("GuiSettings.txt"));
    // Floats are written without trailing zeros (0.5, 250) and false as 0; MonoMode is written as
    // 0 although nothing here sets it.
    EXPECT_EQ (written, "Size = 0.5;\r\nKnob Resolution = 250;\r\nSerial = VM-0815;\r\n"
                        "FPS = 60;\r\nZeroPreset = 0;\r\nMonoMode = 0;\r\n");

    GlobalData reader (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
    EXPECT_EQ (SafeAndLoad (&reader, &constants).LoadVellmorGuiSettings(), 1);
    expectSettings (reader, { 0.5f, 250.0f, "VM-0815", 60, true, false });
    // The load rewrites the file, and the bytes stay identical to the writer's.
    EXPECT_EQ (readBytes (instanceFolder ("0").getChildFile ("GuiSettings.txt")), written);
}

TEST_F (SafeAndLoadTest, ContentOfTheGuiSettingsFile)
{
    // Values come from the first five items by position, not by name: size, knob resolution,
    // serial, frame rate, zero preset. So names like K or S still load, and a sixth item is
    // ignored.
    struct Case
    {
        const char* name;
        std::string file;
        Expected expected;   // the instance starts at size 0.25 and 45 frames per second
    };

    // A size or frame rate that does not parse is kept, and a frame rate of 0 or below is
    // rejected. Zero preset turns off only for exactly "0", so "00", " 0" and empty leave it on. A
    // value starts two characters after '=', so "=0.5" yields ".5". A serial stops at a line
    // break, and a file with content but no complete item still sets the knob resolution to 0.
    const Case cases[] = {
        { "three items",
          "Size = 0.3;\r\nKnob Resolution = 7;\r\nSerial = X9;\r\n",
          { 0.3f, 7.0f, "X9", 45, false, true } },
        { "zero preset 0",
          "Size = 1;\r\nK = 1;\r\nS = ;\r\nF = 30;\r\nZeroPreset = 0;\r\n",
          { 1.0f, 1.0f, "", 30, true, false } },
        { "zero preset 00",
          "Size = 1;\r\nK = 1;\r\nS = ;\r\nF = 30;\r\nZeroPreset = 00;\r\n",
          { 1.0f, 1.0f, "", 30, true, true } },
        { "zero preset empty",
          "Size = 1;\r\nK = 1;\r\nS = ;\r\nF = 30;\r\nZeroPreset = ;\r\n",
          { 1.0f, 1.0f, "", 30, true, true } },
        { "zero preset blank 0",
          "Size = 1;\r\nK = 1;\r\nS = ;\r\nF = 30;\r\nZeroPreset =  0;\r\n",
          { 1.0f, 1.0f, "", 30, true, true } },
        { "missing =",
          "Size 0.7;\r\nKnob Resolution = 5;\r\nSerial = S;\r\nFPS = 50;\r\nZeroPreset = 0;\r\n",
          { 0.25f, 5.0f, "S", 50, true, false } },
        { "; before =",
          "Size; = 0.7;\r\nKnob Resolution = 5;\r\nSerial = S;\r\nFPS = 50;\r\n",   // every value one item later
          { 0.25f, 0.0f, "5", 45, false, true } },
        { "cut short in an item", "Size = 0.4;\r\nKnob Resolution = 3;\r\nSer", { 0.4f, 3.0f, "", 45, false, true } },
        { "cut short in the first value", "Size = 0.", { 0.25f, 0.0f, "", 45, false, true } },
        { "not numbers",
          "Size = big;\r\nKnob Resolution = fine;\r\nSerial = ;\r\nFPS = fast;\r\nZeroPreset = no;\r\n",
          { 0.25f, 0.0f, "", 45, false, true } },
        { "frame rate 0",
          "Size = 0.1;\r\nK = 0;\r\nS = ;\r\nFPS = 0;\r\nZ = 1;\r\n",
          { 0.1f, 0.0f, "", 45, false, true } },
        { "negative frame rate",
          "Size = 0.1;\r\nK = 0;\r\nS = ;\r\nFPS = -5;\r\nZ = 1;\r\n",
          { 0.1f, 0.0f, "", 45, false, true } },
        { "no blank after =", "Size =0.5;\r\nK =12;\r\n", { 0.5f, 2.0f, "", 45, false, true } },   // ".5" and "2"
        { "serial with a line break",
          "Size = 0.1;\r\nK = 0;\r\nSerial = A\r\nB;\r\n",
          { 0.1f, 0.0f, "A", 45, false, true } },
        { "items on one line", "a = 0.2;b = 9;c = Q;d = 25;e = 0;f = 1;", { 0.2f, 9.0f, "Q", 25, true, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new instance per case, since the previous load rewrote the file and moved the values.
        auto data = loadedInstance (c.file);
        EXPECT_EQ (SafeAndLoad (data.get(), &constants).LoadVellmorGuiSettings(), 1);
        expectSettings (*data, c.expected);
        // Every non-empty file flags the knob resolution as changed, even when no item was taken.
        EXPECT_TRUE (data->CheckKnobResolutionChanged());
    }
}

// Earlier builds stored a failed reading of the serial number as "Error": that loads as no
// number, and the file written back holds none, so that the unit at the stored address links
// and gets its real number written. A real number loads as before.
TEST_F (SafeAndLoadTest, AFailedReadingStoredAsTheSerialNumberLoadsAsNone)
{
    // Only the serial varies, so the rewritten file can be compared byte for byte.
    const auto withSerial = [] (const std::string& serial)
    {
        return "Size = 0.1;\r\nKnob Resolution = 0;\r\nSerial = " + serial
               + ";\r\nFPS = 30;\r\nZeroPreset = 1;\r\nMonoMode = 0;\r\n";
    };
    struct Case
    {
        std::string stored, loaded;
    };
    const Case cases[] = { { "Error", "" }, { "VM00000001", "VM00000001" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        auto data = loadedInstance (withSerial (c.stored));
        EXPECT_EQ (SafeAndLoad (data.get(), &constants).LoadVellmorGuiSettings(), 1);
        EXPECT_EQ (data->GetSerial(), c.loaded);
        // The expected bytes are rebuilt from the loaded serial, so for "Error" the rewrite holds
        // an empty serial rather than the bytes read.
        EXPECT_EQ (readBytes (instanceFolder ("0").getChildFile ("GuiSettings.txt")), withSerial (c.loaded));
    }
}

TEST_F (SafeAndLoadTest, AnEmptyFileChangesNothing)
{
    auto data = loadedInstance ("");
    EXPECT_EQ (SafeAndLoad (data.get(), &constants).LoadVellmorGuiSettings(), 1);
    // Unlike a file with content but no usable item, an empty file keeps even the default knob
    // resolution 0.001 and leaves its flag unset.
    expectSettings (*data, { 0.25f, 0.001f, "", 45, false, true });
    EXPECT_FALSE (data->GetKnobResolutionChanged());
}

TEST_F (SafeAndLoadTest, ParseGuiSettingsTakesItemsByPosition)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> values;   // the items taken, in order
    };
    // An item ends at ';', and text without a closing ';' is never taken; at most five are. The
    // value starts two characters after the first '=', so "a=1" and "a =" give empty values and "a
    // = x = y" keeps the later '='. An item with no '=' is taken empty.
    const Case cases[] = {
        { "a = 1;b = 2;c = 3;d = 4;e = 5;f = 6;", { "1", "2", "3", "4", "5" } },
        { "a = 1;", { "1" } },
        { "a = 1", {} },
        { "", {} },
        { "x;y = 2;", { "", "2" } },
        { "; = 1;", { "", "1" } },
        { "a=1;", { "" } },
        { "a =;", { "" } },
        { "a = x = y;", { "x = y" } },
        { "a = ;;;;;;", { "", "", "", "", "" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto items = SafeAndLoad::ParseGuiSettings (c.text);
        // All five slots are checked, so an untaken slot must read false with an empty value.
        for (size_t k = 0; k < 5; ++k)
        {
            const bool taken = k < c.values.size();
            EXPECT_EQ (items.taken[k], taken) << k;
            EXPECT_EQ (items.value[k], taken ? c.values[k] : "") << k;
        }
    }
}

TEST_F (SafeAndLoadTest, IpFileHoldsExactlyTheAddress)
{
    GlobalData data (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
    SafeAndLoad files (&data, &constants);
    const auto ipFile = instanceFolder ("0").getChildFile ("IP.txt");

    // SafeFiles with 1 and "IP" writes IP.txt in folder 0 holding just the address, with no line
    // ending added.
    EXPECT_EQ (files.SafeFiles (1, "IP", "10.1.2.3"), 1);
    EXPECT_EQ (readBytes (ipFile), "10.1.2.3");
    EXPECT_EQ (files.LoadFiles(), 1);
    EXPECT_EQ (data.GetDeviceIp(), "10.1.2.3");

    // Not trimmed: a line break in the file becomes part of the address, and goes back unchanged.
    writeBytes (ipFile, "10.1.2.4\r\n");
    EXPECT_EQ (files.LoadFiles(), 1);
    EXPECT_EQ (data.GetDeviceIp(), "10.1.2.4\r\n");
    EXPECT_EQ (files.SafeFiles (1, "IP", data.GetDeviceIp()), 1);
    EXPECT_EQ (readBytes (ipFile), "10.1.2.4\r\n");

    // An empty file makes LoadFiles report 0 and keeps the previous address.
    writeBytes (ipFile, "");
    EXPECT_EQ (files.LoadFiles(), 0);
    EXPECT_EQ (data.GetDeviceIp(), "10.1.2.4\r\n");
}

TEST_F (SafeAndLoadTest, EachInstanceNumberHasItsFolder)
{
    struct Case
    {
        bool master;
        int slaveNumber;
        const char* folder;
    };
    // A master with a slave's number took over from the first instance: it keeps its own folder.
    const Case cases[] = {
        { false, 3, "3" }, { true, 0, "1" }, { true, 3, "3" }, { false, 0, "0" }, { false, 12, "12" }
    };

    // The folder follows the slave number, except that a master with number 0 uses folder 1:
    // master 0 goes to "1", master 3 to "3", slave 0 to "0".
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder);
        GlobalData data (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
        data.SetIsMaster (c.master);
        data.UpdateSlaveNumber (c.slaveNumber);
        SafeAndLoad files (&data, &constants);

        // Each address ends in its folder name so the files can be told apart.
        const std::string address = std::string ("10.0.0.") + c.folder;
        EXPECT_EQ (files.SafeFiles (1, "IP", address), 1);
        EXPECT_EQ (files.GetSettingsFolder(), instanceFolder (c.folder));
        EXPECT_EQ (readBytes (instanceFolder (c.folder).getChildFile ("IP.txt")), address);
    }

    // A new master reads folder 1 and finds the address the master case with number 0 saved there.
    GlobalData master (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
    master.SetIsMaster (true);
    EXPECT_EQ (SafeAndLoad (&master, &constants).LoadFiles(), 1);
    EXPECT_EQ (master.GetDeviceIp(), "10.0.0.1");
}

TEST_F (SafeAndLoadTest, ARegularFileWhereAFolderBelongs)
{
    struct Case
    {
        const char* name;
        juce::File blocked;
        bool master;
        const char* loadLogLine;   // nullptr: the log itself cannot be written there
        const char* saveLogLine;
    };
    // A plain file blocks the maker, product, slave 0 or master 1 folder. Load and save must fail,
    // leave defaults and the set address, and not touch the blocking file. For instance folders
    // the fixed log line must appear after the load and again after the save.
    const Case cases[] = {
        { "maker", makerFolder(), false, nullptr, nullptr },
        { "product", TestEnvironment::productFolder(), false, nullptr, nullptr },
        { "slave", instanceFolder ("0"), false, "115:::Error on create the Slave Number : 0folder:::SafeAndLoad.cpp:::",
          "115:::Error on create the Slave Number : 0folder:::SafeAndLoad.cpp:::" },
        { "master", instanceFolder ("1"), true,
          "115:::Fehler beim Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner:::SafeAndLoad.cpp:::",
          "115:::Fehler beim Erstellen des Ger\xc3\xa4te Ordners im APPData Ordner:::SafeAndLoad.cpp:::" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared inside the loop because each case blocks a different level.
        removeMakerFolder();
        writeBytes (c.blocked, "in the way");

        GlobalData data (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
        data.SetIsMaster (c.master);
        data.SetDeviceIp ("10.9.9.9");
        SafeAndLoad files (&data, &constants);

        EXPECT_LT (files.LoadFiles(), 0);
        EXPECT_LT (files.LoadVellmorGuiSettings(), 0);
        // The log is split here so the save's own line is checked apart from the load's.
        const auto logAfterLoad = logText();
        EXPECT_LT (files.SafeFiles (1, "IP", "10.8.8.8"), 0);
        const auto logAfterSave = logText().substr (logAfterLoad.size());

        EXPECT_EQ (data.GetDeviceIp(), "10.9.9.9");
        expectSettings (data, { 0.1f, 0.001f, "", 30, false, true });
        EXPECT_TRUE (c.blocked.existsAsFile());
        EXPECT_EQ (readBytes (c.blocked), "in the way");

        if (c.loadLogLine != nullptr)
        {
            EXPECT_NE (logAfterLoad.find (c.loadLogLine), std::string::npos) << logAfterLoad;
            EXPECT_NE (logAfterSave.find (c.saveLogLine), std::string::npos) << logAfterSave;
        }
    }
}

TEST_F (SafeAndLoadTest, NoWriteAccessToAMissingFolder)
{
    TestEnvironment::productFolder().createDirectory();
    // Only the product folder exists and it is read-only, so folder 5 cannot be created.
    ASSERT_TRUE (TestEnvironment::productFolder().setReadOnly (true));
    // Accounts that ignore permissions could create the folder; the flag is restored and the test
    // skipped.
    if (TestEnvironment::productFolder().hasWriteAccess())
    {
        TestEnvironment::productFolder().setReadOnly (false);
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }

    GlobalData data (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
    data.UpdateSlaveNumber (5);
    SafeAndLoad files (&data, &constants);
    EXPECT_LT (files.LoadVellmorGuiSettings(), 0);
    EXPECT_LT (files.SafeFiles (1, "IP", "10.0.0.5"), 0);
    EXPECT_FALSE (instanceFolder ("5").exists());

    // Restores write access so TearDown can delete the folder.
    TestEnvironment::productFolder().setReadOnly (false);
}

TEST_F (SafeAndLoadTest, WithoutALocalAppDataFolder)
{
    GlobalData data (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
    SafeAndLoad files (&data, &constants);
    // The SafeAndLoad was built before the home directory was unset, yet finds no folder
    // afterwards, so it resolves the folder on each call.
    const ScopedHomeUnset noHome;

    EXPECT_EQ (files.GetSettingsFolder(), juce::File());
    EXPECT_LT (files.LoadFiles(), 0);
    EXPECT_LT (files.LoadVellmorGuiSettings(), 0);
    EXPECT_LT (files.SafeFiles (1, "IP", "10.0.0.1"), 0);
    data.SetSize (0.3f);   // the setter's write fails quietly
    EXPECT_FLOAT_EQ (data.GetGuiSize(), 0.3f);
}

TEST_F (SafeAndLoadTest, AWriteThatFailsKeepsTheOldFile)
{
    GlobalData data (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
    SafeAndLoad files (&data, &constants);
    // Creates folder 0 with IP.txt, the file that must survive.
    ASSERT_EQ (files.SafeFiles (1, "IP", "10.0.0.7"), 1);

    // A folder in the target's place: the temporary file is written but cannot replace it.
    writeBytes (instanceFolder ("0").getChildFile ("GuiSettings.txt").getChildFile ("inside.txt"), "x");
    EXPECT_LT (files.SafeFiles (1, "GuiSettings", "Size = 1;\n"), 0);
    // Searching only for files without recursion skips the blocking folder, so IP.txt must be the
    // sole file.
    EXPECT_EQ (instanceFolder ("0").findChildFiles (juce::File::findFiles, false).size(),
               1);   // no temporary left behind
    EXPECT_EQ (readBytes (instanceFolder ("0").getChildFile ("IP.txt")), "10.0.0.7");
}
