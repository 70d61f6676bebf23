// The update check's once-a-day gate and its stamp file, with the clock given by the test and
// the settings under the test's own home folder.
#include "CoreTestSupport.h"

#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"
#include "link/CallHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace CoreTestSupport;

namespace
{
juce::Time localNoon (int year, int month, int day)
{
    // juce::Time counts months from 0, so the calendar month is shifted down; the time is local,
    // so the stamp's day is the calendar day in the test machine's zone.
    return juce::Time (year, month - 1, day, 12, 0);
}

class CallHomeStampTest : public ::testing::Test
{
protected:
    void SetUp() override { removeMakerFolder(); }
    void TearDown() override
    {
        // NoWriteAccessToMakeTheUpdateFolder leaves the folder read-only, and it must be writable
        // again before it can be deleted.
        makerFolder().setReadOnly (false);
        removeMakerFolder();
    }

    // The stamp lives in a sibling of the product folder, under the same parent.
    static juce::File makerFolder() { return TestEnvironment::productFolder().getParentDirectory(); }
    static juce::File updateFolder() { return makerFolder().getChildFile ("Fernwalde"); }
    static juce::File stampFile() { return updateFolder().getChildFile ("UpdateSettings.ini"); }

    static void removeMakerFolder()
    {
        makerFolder().deleteRecursively();
        makerFolder().deleteFile();
    }

    CallHome checkOn (juce::Time today)
    {
        // The clock lambda returns the given day on every call, so the gate never depends on the
        // real date.
        return CallHome (&data, &constants, nullptr, { "http://192.0.2.30", [today] { return today; } });
    }

    ProductConstants constants;
    // Declared after constants, so constants is built before its address is handed over here.
    GlobalData data { &constants, SafeAndLoad::GuiSettingsWriter (&constants) };
};
}   // namespace

TEST_F (CallHomeStampTest, DueOncePerDay)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> stamp;   // nothing: no file
        juce::Time today;
        // What LoadFile is expected to return for this stamp.
        int loaded;
        bool due;
        // The file's bytes after IsCheckDue; a due check rewrites them with today's stamp, a check
        // that is not due leaves them as they were.
        std::string stampAfterwards;
    };
    // Today at Dec 13 2026 is stamped "346:::126"; Dec 14 becomes "347:::126", and Jan 1 2027
    // restarts at "0:::127". A stamp ahead in the same year (350 against 346) holds the check off
    // until that day has passed. A trailing CRLF still counts as the same day and is kept.
    const Case cases[] = {
        { "same day", "346:::126", localNoon (2026, 12, 13), 1, false, "346:::126" },
        { "next day", "346:::126", localNoon (2026, 12, 14), 1, true, "347:::126" },
        { "new year", "364:::126", localNoon (2027, 1, 1), 1, true, "0:::127" },
        { "stamp ahead (clock set back)", "350:::126", localNoon (2026, 12, 13), 1, false, "350:::126" },
        { "stamp ahead, passed", "350:::126", localNoon (2026, 12, 18), 1, true, "351:::126" },
        { "missing", std::nullopt, localNoon (2026, 12, 13), -10, true, "346:::126" },
        { "empty", "", localNoon (2026, 12, 13), -5, true, "346:::126" },
        { "no separator", "abc", localNoon (2026, 12, 13), -10, true, "346:::126" },
        { "no numbers", ":::", localNoon (2026, 12, 13), 1, true, "346:::126" },
        { "with a line end", "346:::126\r\n", localNoon (2026, 12, 13), 1, false, "346:::126\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts without a stamp, so one case's file cannot leak into the next.
        removeMakerFolder();
        if (c.stamp)
            writeBytes (stampFile(), *c.stamp);

        auto check = checkOn (c.today);
        EXPECT_EQ (check.LoadFile(), c.loaded);
        EXPECT_EQ (check.IsCheckDue(), c.due);
        EXPECT_EQ (readBytes (stampFile()), c.stampAfterwards);
        // Once written, the same day is never due again.
        EXPECT_FALSE (checkOn (c.today).IsCheckDue());
    }
}

// A clock once set a year ahead must not hold the checks off until that year.
TEST_F (CallHomeStampTest, AStampFromALaterYearIsReplacedOnceItsDayHasPassed)
{
    // A stamp dated in the following year.
    writeBytes (stampFile(), "10:::127");
    // Jan 5 2026 is day 4, before the stamp's day 10, so the check is held off.
    EXPECT_FALSE (checkOn (localNoon (2026, 1, 5)).IsCheckDue());
    // By Dec 13 that day has passed, so the check is due and the stamp is rewritten with today's
    // date.
    EXPECT_TRUE (checkOn (localNoon (2026, 12, 13)).IsCheckDue());
    EXPECT_EQ (readBytes (stampFile()), "346:::126");
}

// A folder that holds something stays, and every check is due; an empty one gives way to
// the stamp.
TEST_F (CallHomeStampTest, AFolderInTheStampsPlace)
{
    // A folder that holds a file, sitting at the stamp's path.
    writeBytes (stampFile().getChildFile ("kept.txt"), "kept");
    auto check = checkOn (localNoon (2026, 12, 13));

    EXPECT_EQ (check.LoadFile(), 0);
    EXPECT_TRUE (check.IsCheckDue());
    // Nothing could be written, so the second check is due as well.
    EXPECT_TRUE (check.IsCheckDue());
    EXPECT_EQ (readBytes (stampFile().getChildFile ("kept.txt")), "kept");

    stampFile().deleteRecursively();
    // An empty folder, which the next check replaces with the stamp file.
    stampFile().createDirectory();
    EXPECT_EQ (check.LoadFile(), 0);
    EXPECT_TRUE (check.IsCheckDue());
    EXPECT_EQ (readBytes (stampFile()), "346:::126");
    EXPECT_FALSE (check.IsCheckDue());
}

TEST_F (CallHomeStampTest, FoldersThatCannotBeMadeAreLoggedAndTheCheckIsDue)
{
    // A regular file where the update folder belongs.
    writeBytes (updateFolder(), "in the way");
    auto check = checkOn (localNoon (2026, 12, 13));
    // The process keeps one log file, so only the text logged after this point belongs to this
    // test.
    const auto logBefore = logText();

    EXPECT_EQ (check.LoadFile(), -4);
    EXPECT_TRUE (check.IsCheckDue());
    EXPECT_EQ (check.SafeFile ("1:::1"), -4);

    const auto logged = logText().substr (logBefore.size());
    // Two entries with different leading numbers must both appear.
    EXPECT_NE (logged.find ("104:::Error on create the device folder in AppData folder:::CallHome.cpp"),
               std::string::npos)
        << logged;
    EXPECT_NE (logged.find ("115:::Error on create the device folder in AppData folder:::CallHome.cpp"),
               std::string::npos)
        << logged;
    EXPECT_EQ (readBytes (updateFolder()), "in the way");
}

TEST_F (CallHomeStampTest, AMakerFolderThatCannotBeMade)
{
    writeBytes (makerFolder(), "in the way");
    auto check = checkOn (localNoon (2026, 12, 13));

    EXPECT_EQ (check.LoadFile(), -3);
    EXPECT_TRUE (check.IsCheckDue());
    EXPECT_EQ (readBytes (makerFolder()), "in the way");
}

TEST_F (CallHomeStampTest, NoWriteAccessToMakeTheUpdateFolder)
{
    makerFolder().createDirectory();
    // Asserted, so the test stops if the folder could not be made read-only.
    ASSERT_TRUE (makerFolder().setReadOnly (true));
    // With rights that ignore file permissions, such as root's, the folder stays writable and the
    // case cannot be shown.
    if (makerFolder().hasWriteAccess())
        GTEST_SKIP() << "running with rights that ignore file permissions";

    auto check = checkOn (localNoon (2026, 12, 13));
    EXPECT_EQ (check.LoadFile(), -2);
    EXPECT_TRUE (check.IsCheckDue());
    EXPECT_FALSE (updateFolder().exists());
}

// Without a local application data folder nothing can be read: the check is due each time,
// and nothing is written anywhere.
TEST_F (CallHomeStampTest, WithoutALocalAppDataFolder)
{
    // HOME is restored when this goes out of scope.
    const ScopedHomeUnset noHome;
    auto check = checkOn (localNoon (2026, 12, 13));

    // Here LoadFile and SafeFile both return 1 and nothing is written.
    EXPECT_EQ (check.LoadFile(), 1);
    EXPECT_TRUE (check.IsCheckDue());
    EXPECT_TRUE (check.IsCheckDue());
    EXPECT_EQ (check.SafeFile ("346:::126"), 1);
}
