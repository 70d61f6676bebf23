/*
 * Checks where the platform folder helpers point once the test environment has redirected HOME.
 * The config and documents folders follow HOME, and nothing is returned when HOME is unset or
 * empty. An absolute XDG_CONFIG_HOME replaces the config folder, while a relative one is ignored.
 * The tests also cover appends made in one write and a bounded read that takes only regular files.
 * ScopedEnvironmentValue changes one variable for the length of a block and restores it on exit,
 * so no test leaks its environment into the next.
 */
#include "CoreTestSupport.h"

#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>

using namespace CoreTestSupport;

namespace
{
// Sets one environment variable for the object's lifetime. On destruction it puts back the earlier
// state: the old value if there was one, otherwise it removes the variable.
class ScopedEnvironmentValue
{
public:
    ScopedEnvironmentValue (const char* nameToSet, const char* value) : name (nameToSet)
    {
        // The old value is copied into a std::string before setenv runs, because the pointer
        // getenv returns may no longer be valid once the variable is overwritten.
        if (const char* old = std::getenv (name))
            saved = old;
        setenv (name, value, 1);
    }

    ~ScopedEnvironmentValue()
    {
        // A variable that held an empty string is restored as empty; only one that did not exist
        // before is unset.
        if (saved)
            setenv (name, saved->c_str(), 1);
        else
            unsetenv (name);
    }

    // Copying is deleted because two destructors would restore the same variable twice, and the
    // second could undo the first.
    ScopedEnvironmentValue (const ScopedEnvironmentValue&) = delete;
    ScopedEnvironmentValue& operator= (const ScopedEnvironmentValue&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    // An empty optional means the variable was absent, which differs from a variable set to "".
    std::optional<std::string> saved;
};
}   // namespace

TEST (PlatformFolders, FoldersFollowHome)
{
    EXPECT_EQ (PlatformFolders::getLocalAppDataFolder(), TestEnvironment::home().getChildFile (".config"));
    EXPECT_EQ (PlatformFolders::getDocumentsFolder(), TestEnvironment::home().getChildFile ("Documents"));
}

TEST (PlatformFolders, NoFolderWithoutHome)
{
    // Falling back to the password database would reach past the redirected home into the
    // real profile; an empty HOME would make "/.config" of it.
    {
        // With HOME removed, both helpers must return the default, empty juce::File.
        const ScopedHomeUnset noHome;
        EXPECT_EQ (PlatformFolders::getLocalAppDataFolder(), juce::File());
        EXPECT_EQ (PlatformFolders::getDocumentsFolder(), juce::File());
    }
    {
        // A HOME that is set but empty is refused in the same way as an unset one, rather than
        // being joined into a path.
        const ScopedEnvironmentValue emptyHome ("HOME", "");
        EXPECT_EQ (PlatformFolders::getLocalAppDataFolder(), juce::File());
        EXPECT_EQ (PlatformFolders::getDocumentsFolder(), juce::File());
    }
}

TEST (PlatformFolders, AbsoluteXdgConfigHomeWins)
{
    const auto custom = TestEnvironment::home().getChildFile ("custom-config");
    {
        // An absolute XDG_CONFIG_HOME is returned as given, with nothing appended to it.
        const ScopedEnvironmentValue xdg ("XDG_CONFIG_HOME", custom.getFullPathName().toRawUTF8());
        EXPECT_EQ (PlatformFolders::getLocalAppDataFolder(), custom);
    }
    {
        // A relative value is ignored, and the result falls back to HOME/.config.
        const ScopedEnvironmentValue relativeXdg ("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ (PlatformFolders::getLocalAppDataFolder(), TestEnvironment::home().getChildFile (".config"));
    }
}

TEST (PlatformFolders, AppendInOneWrite)
{
    const auto file = TestEnvironment::home().getChildFile ("append-test.txt");
    // Deleting first keeps a leftover from an earlier run from coming before the expected bytes.
    file.deleteFile();

    EXPECT_TRUE (PlatformFolders::appendInOneWrite (file, "one\r\n"));
    EXPECT_TRUE (PlatformFolders::appendInOneWrite (file, "two\r\n"));
    // Both appends land in call order, with the CRLF endings kept byte for byte.
    EXPECT_EQ (readBytes (file), "one\r\ntwo\r\n");

    // Appending to a folder fails.
    EXPECT_FALSE (PlatformFolders::appendInOneWrite (TestEnvironment::home(), "a folder\r\n"));
    // The parent here is a regular file, so the path cannot exist and the append returns false.
    EXPECT_FALSE (PlatformFolders::appendInOneWrite (file.getChildFile ("below-a-file.txt"), "x"));
    file.deleteFile();
}

// A file of exactly the bound is read whole, through a link too; one byte more is refused
// before a byte is read, and so is what is no file.
TEST (PlatformFolders, ReadsARegularFileUpToTheBound)
{
    constexpr size_t bound = 4096;
    const auto folder = TestEnvironment::home().getChildFile ("read-regular");
    folder.deleteRecursively();
    folder.createDirectory();

    // Each byte is (i * 7 + 1) truncated to a char, which gives varied values, so a read that
    // shifted, dropped or stopped early would not compare equal.
    std::string full (bound, '\0');
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = (char) (i * 7 + 1);
    const auto atTheBound = folder.getChildFile ("full.fxb");
    writeBytes (atTheBound, full);
    const auto overTheBound = folder.getChildFile ("over.fxb");
    // This file holds 4097 bytes, one past the bound, and must be refused.
    writeBytes (overTheBound, full + "x");
    const auto empty = folder.getChildFile ("empty.fxb");
    writeBytes (empty, "");
    const auto link = folder.getChildFile ("link.fxb");
    // The case list depends on this link to the 4096-byte file, so the test stops here if it
    // cannot be made.
    ASSERT_TRUE (atTheBound.createSymbolicLink (link, false));

    struct Case
    {
        const char* name;
        juce::File file;
        std::optional<std::string> read;
    };
    // read holds the contents expected, or nullopt where readRegularFile must return false.
    const Case cases[] = {
        { "a file of the bound", atTheBound, full },
        { "a link to it", link, full },
        { "an empty file", empty, std::string() },
        { "one byte over the bound", overTheBound, std::nullopt },
        { "a folder", folder, std::nullopt },
        { "a missing file", folder.getChildFile ("missing.fxb"), std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The block starts with five stale bytes. The check below requires the file's exact bytes
        // on success and an empty block on failure, so nothing stale may survive either way.
        juce::MemoryBlock bytes ("stale", 5);
        EXPECT_EQ (PlatformFolders::readRegularFile (c.file, bound, bytes), c.read.has_value());
        EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()),
                   c.read.value_or (std::string()));
    }
    folder.deleteRecursively();
}
