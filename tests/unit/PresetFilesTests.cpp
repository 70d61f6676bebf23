// The preset browser's disk work in a folder of its own: no operation may lose a preset or
// reach outside the folder it was asked to act in, whatever name the engineer types.
#include "CoreTestSupport.h"
#include "PresetNameLengths.h"

#include "presets/PresetFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace CoreTestSupport;

namespace
{
// Gives each test a fresh, empty preset-files folder under the redirected home and removes it
// afterwards. file and subFolder create entries inside it, and namesIn reports what ListFolder
// shows.
class PresetFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TestEnvironment::home().getChildFile ("preset-files");
        folder.deleteRecursively();
        folder.createDirectory();
    }

    void TearDown() override
    {
        ::chmod (folder.getChildFile ("to").getFullPathName().toRawUTF8(), 0755);   // a test may have locked it
        folder.deleteRecursively();
    }

    juce::File file (const juce::String& name, const std::string& bytes) const
    {
        // Nested names such as "from/Mix.fxb" are passed here without their parent being made
        // first.
        const auto f = folder.getChildFile (name);
        writeBytes (f, bytes);
        return f;
    }

    juce::File subFolder (const juce::String& name) const
    {
        const auto f = folder.getChildFile (name);
        f.createDirectory();
        return f;
    }

    juce::StringArray namesIn (const juce::File& f) const { return PresetFiles::ListFolder (f).names; }

    juce::File folder;
};

// An effective user id of 0 bypasses permission bits, so the tests that lock files skip in that
// case.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// Sets the raw permission bits, for example 0 for no access or 0555 for read and search only.
void setMode (const juce::File& f, mode_t mode)
{
    ::chmod (f.getFullPathName().toRawUTF8(), mode);
}
}   // namespace

TEST (PresetFiles, TheRootFolderIsMadeUnderDocuments)
{
    const auto expected = TestEnvironment::home().getChildFile ("Documents/Kandrossa/Presets/Vellmorin");
    // Removing the grandparent first makes RootFolder create the whole chain under Documents,
    // which the isDirectory check then sees.
    expected.getParentDirectory().getParentDirectory().deleteRecursively();

    EXPECT_EQ (PresetFiles::RootFolder ("Vellmorin"), expected);
    EXPECT_TRUE (expected.isDirectory());

    // Without HOME, RootFolder returns the empty File instead of a path under the file system
    // root.
    const ScopedHomeUnset noHome;
    EXPECT_EQ (PresetFiles::RootFolder ("Vellmorin"), juce::File());
}

TEST (PresetFiles, NamesTheEngineerTypes)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    // IsValidName accepts dot-led names, shell characters, a tilde, non-ASCII UTF-8 and spaces. It
    // refuses the empty name, . and .., either slash, a colon and control bytes such as tab,
    // newline and DEL. The UTF-8 literal is split because a \x escape keeps taking hex digits, and
    // the e after it would otherwise join the escape.
    const Case cases[] = {
        { "Mix", true },
        { "...", true },
        { ".hidden", true },
        { "~", true },
        { "x$(touch P)", true },
        { "Gr\xc3\xbc\xc3\x9f"
          "e",
          true },
        { "a b", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "a/b", false },
        { "a\\b", false },
        { "a:b", false },
        { "tab\there", false },
        { "line\nbreak", false },
        { "del\x7f", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Decoding as UTF-8 makes the multi-byte name arrive as letters, not as single bytes.
        EXPECT_EQ (PresetFiles::IsValidName (juce::String::fromUTF8 (c.name)), c.valid);
    }
}

TEST_F (PresetFilesTest, SaveTargets)
{
    // An empty expectation: the typed name is refused.
    struct Case
    {
        const char* typed;
        const char* saved;
    };
    // SaveTarget adds ".fxb" unless the name already ends in lowercase ".fxb". So "a.FXB" becomes
    // "a.FXB.fxb", "." becomes "..fxb", and "" becomes ".fxb". Only separators, colons and control
    // bytes are refused.
    const Case cases[] = {
        { "Mix", "Mix.fxb" },
        { "Mix.fxb", "Mix.fxb" },
        { "", ".fxb" },
        { "a.fxb.bak", "a.fxb.bak" },
        { "a.FXB", "a.FXB.fxb" },
        { ".", "..fxb" },
        { "..", "...fxb" },
        { "~", "~.fxb" },   // not the home folder
        { "../x", "" },
        { "a/b", "" },
        { "a:b", "" },
        { "a\\b", "" },
        { "a\x01", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto target = PresetFiles::SaveTarget (folder, c.typed);
        // An empty expected name means SaveTarget must return the empty File.
        if (juce::String (c.saved).isEmpty())
        {
            EXPECT_EQ (target, juce::File());
            continue;
        }
        // Every accepted target lies directly in the folder, so no typed name reaches anywhere
        // else.
        EXPECT_EQ (target.getParentDirectory(), folder);
        EXPECT_EQ (target.getFileName(), c.saved);
    }
}

// Folders come first, then files, each group ordered without regard to case (Alpha, beta; A.txt,
// b.fxb, c, Z.FXB). The hidden folder and the link to a folder are left out, while the dot file,
// files of any extension and the link to a file are listed as files.
TEST_F (PresetFilesTest, ListingShowsFoldersFirstThenEveryFile)
{
    subFolder ("beta");
    const auto alpha = subFolder ("Alpha");
    file ("Alpha/inside.fxb", "x");
    subFolder ("empty");
    subFolder (".hidden");
    file ("b.fxb", "b");
    file ("A.txt", "a");
    file ("c", "no extension");
    file (".dotfile", "d");
    file ("Z.FXB", "z");
    ASSERT_TRUE (alpha.createSymbolicLink (folder.getChildFile ("linkToFolder"), false));
    ASSERT_TRUE (folder.getChildFile ("b.fxb").createSymbolicLink (folder.getChildFile ("linkToFile"), false));

    const auto listing = PresetFiles::ListFolder (folder);

    EXPECT_EQ (listing.names, juce::StringArray ({ "Alpha", "beta", "empty", ".dotfile", "A.txt", "b.fxb", "c",
                                                   "linkToFile", "Z.FXB" }));
    // kinds runs parallel to names and holds the strings "true" for a folder and "false" for a
    // file.
    EXPECT_EQ (listing.kinds,
               juce::StringArray ({ "true", "true", "true", "false", "false", "false", "false", "false", "false" }));
    ASSERT_EQ (listing.paths.size(), listing.size());
    for (int r = 0; r < listing.size(); ++r)
        EXPECT_EQ (listing.paths[r], folder.getChildFile (listing.names[r]).getFullPathName());

    // An empty folder, a missing path and a regular file all list nothing rather than failing.
    EXPECT_EQ (PresetFiles::ListFolder (folder.getChildFile ("empty")).size(), 0);
    EXPECT_EQ (PresetFiles::ListFolder (folder.getChildFile ("missing")).size(), 0);
    EXPECT_EQ (PresetFiles::ListFolder (folder.getChildFile ("c")).size(), 0);
}

TEST_F (PresetFilesTest, PasteCopiesByteForByte)
{
    // The length of 16 is given explicitly so the embedded zero byte is kept. The CR, LF and high
    // bytes would show any translation of the contents.
    const std::string binary ("head\0\r\n\xff\xfe\r\rtail\n", 16);
    const auto source = subFolder ("from").getChildFile ("Mix.fxb");
    writeBytes (source, binary);
    const auto into = subFolder ("to");

    EXPECT_EQ (PresetFiles::PasteTarget (source, into), into.getChildFile ("Mix.fxb"));
    // The last argument allows replacing; with no existing target, false is enough to copy.
    EXPECT_EQ (PresetFiles::Paste (source, into, false), PresetFiles::PasteResult::copied);
    EXPECT_EQ (readBytes (into.getChildFile ("Mix.fxb")), binary);
    EXPECT_EQ (readBytes (source), binary);

    // A longer file replaced keeps nothing of its tail, and no temporary file is left behind.
    writeBytes (into.getChildFile ("Mix.fxb"), std::string (4096, 'o'));
    // With replacing allowed, the longer existing file is overwritten rather than refused.
    EXPECT_EQ (PresetFiles::Paste (source, into, true), PresetFiles::PasteResult::copied);
    EXPECT_EQ (readBytes (into.getChildFile ("Mix.fxb")), binary);
    EXPECT_EQ (namesIn (into), juce::StringArray ({ "Mix.fxb" }));

    const auto empty = file ("from/Empty.fxb", "");
    // A zero-byte source still produces a zero-byte target.
    EXPECT_EQ (PresetFiles::Paste (empty, into, false), PresetFiles::PasteResult::copied);
    EXPECT_TRUE (into.getChildFile ("Empty.fxb").existsAsFile());
    EXPECT_EQ (into.getChildFile ("Empty.fxb").getSize(), 0);
}

TEST_F (PresetFilesTest, PasteNeverLosesATarget)
{
    const auto source = file ("from/Mix.fxb", "new");
    const auto into = subFolder ("to");
    const auto target = into.getChildFile ("Mix.fxb");
    writeBytes (target, "old");

    // Without replacing, an existing target is refused as targetExists and keeps "old".
    EXPECT_EQ (PresetFiles::Paste (source, into, false), PresetFiles::PasteResult::targetExists);
    EXPECT_EQ (readBytes (target), "old");

    // Pasting a file back into its own folder, also under a second hard link of it.
    EXPECT_EQ (PresetFiles::Paste (source, source.getParentDirectory(), true), PresetFiles::PasteResult::sameFile);
    // Pasting into the source's own folder is reported as sameFile, even with replace set, so the
    // file is never copied onto itself.
    EXPECT_EQ (readBytes (source), "new");
    target.deleteFile();
    // The hard link makes target and source one file under two paths. The paths differ, so Paste
    // must still report sameFile and leave the contents intact.
    ASSERT_EQ (::link (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (PresetFiles::Paste (source, into, true), PresetFiles::PasteResult::sameFile);
    EXPECT_EQ (readBytes (target), "new");
    target.deleteFile();
    writeBytes (target, "old");

    // The copied file went away since it was copied.
    const auto gone = folder.getChildFile ("from/Gone.fxb");
    writeBytes (into.getChildFile ("Gone.fxb"), "kept");
    // A missing source is sourceUnreadable, and the existing Gone.fxb keeps its bytes.
    EXPECT_EQ (PresetFiles::Paste (gone, into, true), PresetFiles::PasteResult::sourceUnreadable);
    EXPECT_EQ (readBytes (into.getChildFile ("Gone.fxb")), "kept");
    // A folder given as the source is refused as unreadable in the same way.
    EXPECT_EQ (PresetFiles::Paste (source.getParentDirectory(), into, true),
               PresetFiles::PasteResult::sourceUnreadable);

    // A folder of the file's name.
    const auto blocking = file ("from/Blocked.fxb", "b");
    file ("to/Blocked.fxb/inside.fxb", "inside");
    // A non-empty folder standing in the target's place is writeFailed, even with replace set, and
    // the file inside it survives.
    EXPECT_EQ (PresetFiles::Paste (blocking, into, true), PresetFiles::PasteResult::writeFailed);
    EXPECT_EQ (readBytes (into.getChildFile ("Blocked.fxb/inside.fxb")), "inside");

    // A missing destination is writeFailed and is not created.
    EXPECT_EQ (PresetFiles::Paste (source, folder.getChildFile ("missing"), true),
               PresetFiles::PasteResult::writeFailed);
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
    // Only these three entries remain, so no failed paste left a temporary file behind.
    EXPECT_EQ (namesIn (into), juce::StringArray ({ "Blocked.fxb", "Gone.fxb", "Mix.fxb" }));
}

// Every name the file system takes (255 bytes, counted in bytes, not letters) is a save target
// and is pasted, also where a temporary name built from it would be too long; a longer name is
// refused before anything is written, and no temporary file is left behind.
TEST_F (PresetFilesTest, NamesUpToTheLongestTheFileSystemTakesAreSavedAndPasted)
{
    // The cases assume a 255-byte name limit, so the test skips where the folder's file system
    // does not hold to it.
    if (! PresetNameLengths::holdTrueIn (folder))
        GTEST_SKIP() << "the test folder's file system does not take names of 255 bytes at most";

    const auto from = subFolder ("from");
    const auto into = subFolder ("to");
    juce::StringArray pasted;
    // Each case gives a stem, whether the stem plus ".fxb" fits (taken), and a label that also
    // serves as the file's contents.
    for (const auto& c : PresetNameLengths::cases())
    {
        SCOPED_TRACE (c.what);
        const auto name = c.stem + ".fxb";
        // Names that fit give the child file, and longer ones give the empty File.
        EXPECT_EQ (PresetFiles::SaveTarget (into, c.stem), c.taken ? into.getChildFile (name) : juce::File());

        const auto source = from.getChildFile (name);
        // Only names that fit are written. An over-long source never exists, so its paste must not
        // be copied, and reading the target must give "".
        if (c.taken)
        {
            writeBytes (source, c.what);
            pasted.add (name);
        }
        EXPECT_EQ (PresetFiles::Paste (source, into, false) == PresetFiles::PasteResult::copied, c.taken);
        EXPECT_EQ (readBytes (into.getChildFile (name)), c.taken ? c.what : "");
    }

    // sort (true) ignores case, which is how the listing orders the file names.
    pasted.sort (true);
    EXPECT_EQ (namesIn (into), pasted);
}

// A file literally named ~ is pasted as an entry named ~ inside the destination. The paths are
// joined as strings so that each check names that entry directly, and nothing named ~ may appear
// in the home folder.
TEST_F (PresetFilesTest, PasteOfAFileNamedLikeHomeStaysInTheFolder)
{
    const auto source = file ("from/~", "tilde");
    const auto into = subFolder ("to");

    EXPECT_EQ (PresetFiles::PasteTarget (source, into).getParentDirectory(), into);
    EXPECT_EQ (PresetFiles::Paste (source, into, false), PresetFiles::PasteResult::copied);
    EXPECT_EQ (readBytes (juce::File (into.getFullPathName() + "/~")), "tilde");
    EXPECT_FALSE (juce::File (TestEnvironment::home().getFullPathName() + "/~").exists());
}

// Rename refuses to take any name that already exists as a file, a folder or a dangling link, and
// refuses its own name. It also refuses a missing source and every invalid name.
TEST_F (PresetFilesTest, RenameNeverReplaces)
{
    const auto preset = file ("Mix.fxb", "mix");
    file ("Taken.fxb", "taken");
    file ("Folder/inside.fxb", "inside");
    ASSERT_TRUE (folder.getChildFile ("nowhere").createSymbolicLink (folder.getChildFile ("Dangling"), false));

    EXPECT_FALSE (PresetFiles::Rename (preset, "Taken.fxb"));
    EXPECT_FALSE (PresetFiles::Rename (preset, "Folder"));
    EXPECT_FALSE (PresetFiles::Rename (folder.getChildFile ("Folder"), "Taken.fxb"));
    // Dangling points at nothing, so a test that follows links would see no file there. Rename
    // must still treat the link as taken.
    EXPECT_FALSE (PresetFiles::Rename (preset, "Dangling"));
    EXPECT_FALSE (PresetFiles::Rename (preset, "Mix.fxb"));
    EXPECT_FALSE (PresetFiles::Rename (folder.getChildFile ("Missing.fxb"), "Found.fxb"));

    for (const char* hostile : { "", ".", "..", "../x", "a/b", "a:b", "a\\b", "a\tb" })
    {
        SCOPED_TRACE (hostile);
        EXPECT_FALSE (PresetFiles::Rename (preset, hostile));
    }

    EXPECT_EQ (readBytes (preset), "mix");
    EXPECT_EQ (readBytes (folder.getChildFile ("Taken.fxb")), "taken");
    EXPECT_EQ (readBytes (folder.getChildFile ("Folder/inside.fxb")), "inside");
    EXPECT_TRUE (folder.getChildFile ("Dangling").isSymbolicLink());
    // The listing is unchanged. The dangling link is listed among the files because it is not a
    // folder.
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Folder", "Dangling", "Mix.fxb", "Taken.fxb" }));
    // Nothing named x appears beside the test folder, so "../x" did not escape it.
    EXPECT_FALSE (folder.getSiblingFile ("x").exists());
}

TEST_F (PresetFilesTest, RenameTakesTheNameAsTyped)
{
    const auto preset = file ("Mix.fxb", "mix");
    file ("Folder/inside.fxb", "inside");

    // The typed name is used as given, with no ".fxb" added, so Mix.fxb becomes Mix.
    EXPECT_TRUE (PresetFiles::Rename (preset, "Mix"));
    EXPECT_TRUE (PresetFiles::Rename (folder.getChildFile ("Folder"), "Renamed"));
    // "~" is a plain name here; the contents stay in an entry literally called ~ in the folder.
    EXPECT_TRUE (PresetFiles::Rename (folder.getChildFile ("Mix"), "~"));

    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "Renamed", "~" }));
    EXPECT_EQ (readBytes (juce::File (folder.getFullPathName() + "/~")), "mix");
    EXPECT_EQ (readBytes (folder.getChildFile ("Renamed/inside.fxb")), "inside");
}

TEST_F (PresetFilesTest, DeleteRemovesFilesOnly)
{
    const auto preset = file ("Mix.fxb", "mix");
    const auto kept = file ("Kept.fxb", "kept");
    const auto sub = subFolder ("Folder");
    const auto link = folder.getChildFile ("Link.fxb");
    ASSERT_TRUE (kept.createSymbolicLink (link, false));

    // DeleteFile removes a file and then returns false for it once it is gone; it also refuses a
    // folder.
    EXPECT_TRUE (PresetFiles::DeleteFile (preset));
    EXPECT_FALSE (preset.exists());
    EXPECT_FALSE (PresetFiles::DeleteFile (preset));
    EXPECT_FALSE (PresetFiles::DeleteFile (sub));
    EXPECT_TRUE (sub.isDirectory());

    // The link goes, the file it pointed at stays.
    EXPECT_TRUE (PresetFiles::DeleteFile (link));
    // isSymbolicLink is checked because exists would follow the link to the kept file.
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_EQ (readBytes (kept), "kept");
}

TEST_F (PresetFilesTest, NewFolderTakesTheFirstFreeName)
{
    // The bare name is tried first, then numbers from 1 upward. Here "untitled folder" exists from
    // the first call and 1 was made by hand, so 2 is created.
    EXPECT_EQ (PresetFiles::CreateUntitledFolder (folder), folder.getChildFile ("untitled folder"));
    subFolder ("untitled folder 1");
    EXPECT_EQ (PresetFiles::CreateUntitledFolder (folder), folder.getChildFile ("untitled folder 2"));
    EXPECT_TRUE (folder.getChildFile ("untitled folder 2").isDirectory());

    // Any entry of the name takes it: a file, or a link that leads nowhere.
    const auto other = subFolder ("other");
    file ("other/untitled folder", "a file");
    // A dangling link named "untitled folder 1" is created in other; together with the file of the
    // bare name, it pushes the new folder to number 2.
    ASSERT_TRUE (folder.getChildFile ("nowhere").createSymbolicLink (other.getChildFile ("untitled folder 1"), false));
    EXPECT_EQ (PresetFiles::CreateUntitledFolder (other), other.getChildFile ("untitled folder 2"));
    EXPECT_EQ (readBytes (other.getChildFile ("untitled folder")), "a file");

    // A missing parent gives the empty File, and the parent is not created.
    EXPECT_EQ (PresetFiles::CreateUntitledFolder (folder.getChildFile ("missing")), juce::File());
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
}

TEST_F (PresetFilesTest, WithoutPermissionNothingIsLost)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root reads and writes without permission";

    const auto source = file ("from/Locked.fxb", "locked");
    const auto into = subFolder ("to");
    writeBytes (into.getChildFile ("Locked.fxb"), "kept");
    setMode (source, 0);
    // A source with mode 0 is sourceUnreadable, and the existing target keeps its bytes.
    EXPECT_EQ (PresetFiles::Paste (source, into, true), PresetFiles::PasteResult::sourceUnreadable);
    EXPECT_EQ (readBytes (into.getChildFile ("Locked.fxb")), "kept");

    setMode (source, 0644);

    // A folder that cannot be written keeps its file, and no temporary file is left in it.
    setMode (into, 0555);
    // At mode 0555 the destination cannot gain or lose entries, so Paste, Rename, DeleteFile and
    // CreateUntitledFolder each fail there.
    EXPECT_EQ (PresetFiles::Paste (source, into, true), PresetFiles::PasteResult::writeFailed);
    EXPECT_EQ (readBytes (into.getChildFile ("Locked.fxb")), "kept");
    EXPECT_EQ (namesIn (into), juce::StringArray ({ "Locked.fxb" }));
    EXPECT_FALSE (PresetFiles::Rename (into.getChildFile ("Locked.fxb"), "Moved.fxb"));
    EXPECT_FALSE (PresetFiles::DeleteFile (into.getChildFile ("Locked.fxb")));
    EXPECT_EQ (PresetFiles::CreateUntitledFolder (into), juce::File());

    // At mode 0 the folder cannot be read, and ListFolder returns nothing rather than failing;
    // restoring 0755 shows the file survived.
    setMode (into, 0);
    EXPECT_EQ (PresetFiles::ListFolder (into).size(), 0);
    setMode (into, 0755);
    EXPECT_EQ (namesIn (into), juce::StringArray ({ "Locked.fxb" }));
}

namespace
{
class PresetFilesOpenTest : public PresetFilesTest
{
protected:
    // What the stand-in opener was given, taken so that the next opening writes anew.
    std::string opened()
    {
        const auto text = opener.waitForOutput();
        opener.output().deleteFile();
        return text;
    }

    ScopedOpenerOnPath opener { "preset-files-bin" };
};
}   // namespace

TEST_F (PresetFilesOpenTest, HostileNamesReachTheFileManagerAsOnePath)
{
    const char* names[] = { "x$(touch P)", "it's \"quoted\" `touch P`" };
    for (const char* name : names)
    {
        SCOPED_TRACE (name);
        const auto hostile = subFolder (name);
        const auto preset = hostile.getChildFile ("Mix.fxb");
        writeBytes (preset, "mix");

        EXPECT_TRUE (PresetFiles::OpenInFileSystem (hostile));
        // The expected text is a line "1" followed by a single line with the folder's full path,
        // so each hostile name arrived whole, as one path.
        EXPECT_EQ (opened(), "1\n" + hostile.getFullPathName().toStdString() + "\n");
        EXPECT_TRUE (PresetFiles::OpenInFileSystem (preset));
        // Opening a preset file gives the same text: the folder that holds it.
        EXPECT_EQ (opened(), "1\n" + hostile.getFullPathName().toStdString() + "\n");
    }

    // No file P exists in any likely working folder, so neither the $(...) nor the backquoted
    // command in the names ran.
    for (const auto& where :
         { juce::File::getCurrentWorkingDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory), folder,
           opener.getFolder(), TestEnvironment::home() })
        EXPECT_FALSE (where.getChildFile ("P").exists()) << where.getFullPathName();
}

TEST_F (PresetFilesOpenTest, NothingIsOpenedForAMissingEntry)
{
    EXPECT_FALSE (PresetFiles::OpenInFileSystem (folder.getChildFile ("missing")));
    EXPECT_FALSE (PresetFiles::OpenInFileSystem (juce::File()));
    // The 100 ms wait gives any launched opener time to write its output before the test checks
    // that nothing was written.
    juce::Thread::sleep (100);
    EXPECT_FALSE (opener.output().exists());
}
