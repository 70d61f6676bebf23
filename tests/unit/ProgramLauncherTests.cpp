// The launcher through a stand-in "xdg-open" found on PATH, as the real one would be: the
// target arrives as one argument, byte for byte, and nothing in it is ever run.
#include "CoreTestSupport.h"

#include "platform/ProgramLauncher.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <string>

using namespace CoreTestSupport;

namespace
{
class ProgramLauncherTest : public ::testing::Test
{
protected:
    ScopedOpenerOnPath opener { "launcher-bin" };
};
}   // namespace

TEST_F (ProgramLauncherTest, TheTargetIsOneArgumentAndNeverACommand)
{
    const auto owned = opener.getFolder().getChildFile ("owned");
    const std::string targets[] = {
        "https://update.kandrossa.example/download/vellmorin?v=2_2_17&os=win",
        "/home/user/Documents/Kandrossa/Presets/Vellmorin/My Folder",
        "https://x.example/$(touch " + owned.getFullPathName().toStdString() + ")",
        "https://x.example/`touch " + owned.getFullPathName().toStdString() + "`",
        "https://x.example/\"; touch " + owned.getFullPathName().toStdString() + "; \"",
        "https://x.example/a'b' | touch " + owned.getFullPathName().toStdString(),
    };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target);
        opener.output().deleteFile();
        EXPECT_TRUE (ProgramLauncher::Open (target));
        EXPECT_EQ (opener.waitForOutput(), "1\n" + target + "\n");
        EXPECT_FALSE (owned.exists());

        // The one child of this process was reaped before Open returned.
        int status = 0;
        EXPECT_EQ (::waitpid (-1, &status, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
    }
}

TEST_F (ProgramLauncherTest, WhatCannotBeOpened)
{
    EXPECT_FALSE (ProgramLauncher::Open (""));
    EXPECT_FALSE (ProgramLauncher::Open ("--help"));   // would be an option of the opener

    opener.script().deleteFile();
    EXPECT_FALSE (ProgramLauncher::Open ("https://x.example/"));
    juce::Thread::sleep (100);
    EXPECT_FALSE (opener.output().exists());
}

TEST_F (ProgramLauncherTest, AReplacementTakesEveryTarget)
{
    std::vector<std::string> opened;
    ProgramLauncher::SetLauncher (
        [&opened] (const std::string& target)
        {
            opened.push_back (target);
            return false;
        });
    EXPECT_FALSE (ProgramLauncher::Open ("https://x.example/"));
    ProgramLauncher::SetLauncher (nullptr);

    EXPECT_EQ (opened, std::vector<std::string> { "https://x.example/" });
    EXPECT_TRUE (ProgramLauncher::Open ("https://y.example/"));
    EXPECT_EQ (opener.waitForOutput(), "1\nhttps://y.example/\n");
}
