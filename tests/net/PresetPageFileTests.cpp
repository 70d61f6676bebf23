// The preset page's work on files through the real window: the paste questions, a question
// answered after the window closed, new folders and renames, deep folder trees and long
// folders. Snapshots of the page are written next to the test log (VELLMORIN_SNAPSHOTS names
// another folder).
#include "CallWatchdog.h"
#include "MessagePump.h"
#include "PresetPageFixture.h"
#include "WindowSnapshots.h"

#include "core/SettingsDocument.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace PresetPageTesting;

namespace
{
struct PasteCase
{
    const char* name;
    bool ontoFolderCell;   // the folder cell's "Paste", else the column background's
    bool answerOk;
};

void PrintTo (const PasteCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string nameOf (const testing::TestParamInfo<PasteCase>& paste)
{
    return paste.param.name;
}

class PresetPasteTest : public PresetBrowserTest, public testing::WithParamInterface<PasteCase>
{
};

const PasteCase pasteCases[] = {
    { "BackgroundCancel", false, false },
    { "BackgroundOk", false, true },
    { "FolderCellCancel", true, false },
    { "FolderCellOk", true, true },
};
}   // namespace

// A paste onto an existing name asks first, with the texts of the menu it came from;
// "Cancel" leaves the target as it was, "OK" replaces its contents with the copied bytes.
TEST_P (PresetPasteTest, PastingOntoAnExistingNameAsksFirst)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            writeFile (r.getChildFile ("Source/a.fxb"), "copied");
            writeFile (r.getChildFile ("Dest/a.fxb"), "old");
            writeFile (r.getChildFile ("a.fxb"), "old");
        }));
    ASSERT_TRUE (press (0, "Source"));
    auto* copied = cellOf (1, "a.fxb");
    ASSERT_NE (copied, nullptr);
    copied->HandleFileMenuResult (Cell::copyItem, copied->GetPath());
    ASSERT_TRUE (page().GetBrowserState().HasClipboardPath());
    const auto clipboard = page().GetBrowserState().GetClipboardPath();

    juce::File target;
    if (c.ontoFolderCell)
    {
        auto* dest = cellOf (0, "Dest");
        ASSERT_NE (dest, nullptr);
        target = root.getChildFile ("Dest/a.fxb");
        dest->HandleFolderMenuResult (Cell::pasteIntoItem, root.getChildFile ("Dest").getFullPathName(), clipboard);
    }
    else
    {
        target = root.getChildFile ("a.fxb");
        column (0)->HandleBackgroundMenuResult (TableDemoComponent::pasteItem, root.getFullPathName(), clipboard);
    }

    const juce::String title = "Preset already exists";
    ASSERT_TRUE (pumpUntil ([&] { return PresetQuestion::FindOpen (title) != nullptr; }, waitMs));
    auto* box = PresetQuestion::FindOpen (title);
    const juce::String message = c.ontoFolderCell ? "This preset already exists. Do you want to replace it?"
                                                  : "This Preset already exists. Do you want to replace it?";
    const juce::String ok = c.ontoFolderCell ? "Ok" : "OK";
    EXPECT_EQ (box->getDescription(), title + ". " + message);
    EXPECT_EQ (buttonTextsOf (*box), (std::vector<juce::String> { ok, "Cancel" }));
    EXPECT_EQ (target.loadFileAsString(), "old") << "nothing is written before the answer";

    ASSERT_TRUE (pressButton (*box, c.answerOk ? ok : "Cancel"));
    ASSERT_TRUE (pumpUntil ([&] { return PresetQuestion::FindOpen (title) == nullptr; }, waitMs));
    tick();
    EXPECT_EQ (target.loadFileAsString(), c.answerOk ? "copied" : "old");
    EXPECT_EQ (root.getChildFile ("Source/a.fxb").loadFileAsString(), "copied");
}

INSTANTIATE_TEST_SUITE_P (Answers, PresetPasteTest, testing::ValuesIn (pasteCases), nameOf);

// The window closes while a paste question waits: the answer still pastes the file captured
// when the question opened, and touches nothing else.
TEST_F (PresetBrowserTest, AnsweringAPasteQuestionAfterTheWindowClosedPastesOnly)
{
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            writeFile (r.getChildFile ("Source/a.fxb"), "copied");
            writeFile (r.getChildFile ("Dest/a.fxb"), "old");
        }));
    ASSERT_TRUE (press (0, "Source"));
    auto* copied = cellOf (1, "a.fxb");
    ASSERT_NE (copied, nullptr);
    copied->HandleFileMenuResult (Cell::copyItem, copied->GetPath());
    auto* dest = cellOf (0, "Dest");
    ASSERT_NE (dest, nullptr);
    dest->HandleFolderMenuResult (Cell::pasteIntoItem, root.getChildFile ("Dest").getFullPathName(),
                                  page().GetBrowserState().GetClipboardPath());
    ASSERT_TRUE (pumpUntil ([] { return PresetQuestion::FindOpen ("Preset already exists") != nullptr; }, waitMs));

    auto expected = treeOf (root);
    expected["Dest/a.fxb"] = "copied";
    editor.reset();
    presetPage = nullptr;
    PluginHost::pumpMessages (100);

    auto* box = PresetQuestion::FindOpen ("Preset already exists");
    ASSERT_NE (box, nullptr) << "the question belongs to the instance";
    const auto buttons = buttonTextsOf (*box);
    ASSERT_FALSE (buttons.empty());
    ASSERT_TRUE (pressButton (*box, buttons.front()));
    ASSERT_TRUE (pumpUntil ([] { return PresetQuestion::FindOpen ("Preset already exists") == nullptr; }, waitMs));
    PluginHost::pumpMessages (200);
    EXPECT_EQ (treeOf (root), expected);
}

// A paste that cannot copy never empties its target: the copied file pasted back into its
// own folder, and a copied file deleted (through its menu, which keeps the clipboard) before
// the paste. A question, if one comes, is answered with its first button.
TEST_F (PresetBrowserTest, APasteThatCannotCopyLeavesTheTargetIntact)
{
    struct Case
    {
        const char* name;
        bool deleteCopiedFirst;
    };
    const Case cases[] = { { "into its own folder", false }, { "after the copied file was deleted", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NO_FATAL_FAILURE (open (
            [] (const juce::File& r)
            {
                writeFile (r.getChildFile ("Source/a.fxb"), "copied");
                writeFile (r.getChildFile ("a.fxb"), "old");
            }));
        const auto pasteFolder = c.deleteCopiedFirst ? root : root.getChildFile ("Source");
        ASSERT_TRUE (press (0, "Source"));
        auto* copied = cellOf (1, "a.fxb");
        ASSERT_NE (copied, nullptr);
        const auto copiedPath = copied->GetPath();
        copied->HandleFileMenuResult (Cell::copyItem, copiedPath);
        if (c.deleteCopiedFirst)
        {
            copied->HandleFileMenuResult (Cell::deleteItem, copiedPath);
            tick();
            EXPECT_FALSE (juce::File (copiedPath).exists());
            EXPECT_FALSE (lists (1, "a.fxb"));
            EXPECT_TRUE (page().GetBrowserState().HasClipboardPath()) << "Delete keeps the clipboard";
        }
        const auto before = treeOf (root);

        auto* pasteColumn = column (c.deleteCopiedFirst ? 0 : 1);
        pasteColumn->HandleBackgroundMenuResult (TableDemoComponent::pasteItem, pasteFolder.getFullPathName(),
                                                 page().GetBrowserState().GetClipboardPath());
        PluginHost::pumpMessages (100);
        if (auto* box = PresetQuestion::FindOpen ("Preset already exists"))
        {
            const auto buttons = buttonTextsOf (*box);
            ASSERT_FALSE (buttons.empty());
            pressButton (*box, buttons.front());
            ASSERT_TRUE (
                pumpUntil ([] { return PresetQuestion::FindOpen ("Preset already exists") == nullptr; }, waitMs));
        }
        tick();
        EXPECT_EQ (treeOf (root), before);
        close();
    }
}

//==============================================================================
// Entries of the preset folder that are no preset file.

namespace
{
enum class OddEntryKind
{
    namedPipe,
    linkToDevZero,
    fileOverTheBound,
    linkToFolder,
    socket
};

struct OddEntryCase
{
    const char* what;
    const char* fileName;
    OddEntryKind kind;
};

// A socket stays in the folder after its descriptor is closed.
bool oddEntryMakeSocket (const juce::File& file)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = file.getFullPathName().toStdString();
    if (path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::close (fd);
    return bound;
}

// The framework takes a socket for a folder and so cannot delete it: the test does.
struct OddEntryRemovedAtTheEnd
{
    ~OddEntryRemovedAtTheEnd() { ::unlink (path.c_str()); }
    std::string path;
};

// The file over the bound is a preset padded with NUL bytes: read whole, it would load.
bool oddEntryMake (OddEntryKind kind, const juce::File& file, const juce::File& aFolder, const juce::File& aPreset)
{
    const auto path = file.getFullPathName().toStdString();
    switch (kind)
    {
        case OddEntryKind::namedPipe: return ::mkfifo (path.c_str(), 0644) == 0;
        case OddEntryKind::linkToDevZero: return ::symlink ("/dev/zero", path.c_str()) == 0;
        case OddEntryKind::fileOverTheBound:
            return aPreset.moveFileTo (file)
                   && ::truncate (path.c_str(), (off_t) SettingsDocument::largestPresetFileBytes + 1) == 0;
        case OddEntryKind::linkToFolder: return aFolder.createSymbolicLink (file, false);
        case OddEntryKind::socket: return oddEntryMakeSocket (file);
    }
    return false;
}

// Every entry below the root with what it is, without opening anything but regular files and
// without following links: a link's target, a regular file's size and a hash of its bytes,
// the kind of the others.
std::map<std::string, std::string> oddEntriesSnapshot (const juce::File& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    const fs::path base (root.getFullPathName().toStdString());
    for (const auto& entry : fs::recursive_directory_iterator (base))
    {
        const auto status = entry.symlink_status();
        auto& shown = entries[entry.path().lexically_relative (base).string()];
        if (fs::is_symlink (status))
        {
            shown = "link to " + fs::read_symlink (entry.path()).string();
        }
        else if (fs::is_regular_file (status))
        {
            std::ostringstream bytes;
            bytes << std::ifstream (entry.path(), std::ios::binary).rdbuf();
            shown = std::to_string (bytes.str().size()) + " bytes, hash "
                    + std::to_string (std::hash<std::string>() (bytes.str()));
        }
        else
        {
            shown = "kind " + std::to_string ((int) status.type());
        }
    }
    return entries;
}

// Runs the message loop in short steps until the condition holds, for a few seconds at most.
// The longest step is the longest that one message held the message thread.
double oddEntryLongestStepUntil (const std::function<bool()>& condition)
{
    double longest = 0.0;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        MessagePump::runFor (1);
        longest = juce::jmax (longest, juce::Time::getMillisecondCounterHiRes() - start);
    }
    return longest;
}
}   // namespace

// What a careless script may leave in the preset folder is listed (a link to a folder is not,
// as any link to a folder), but a click on it and a paste of it come back at once, apply
// nothing and change no file; the next click on a preset loads it. Before, a named pipe held
// the host's message thread for good, a link to /dev/zero filled its memory, and a file of any
// size was read whole.
TEST_F (PresetBrowserTest, EntriesThatAreNoPresetFileLoadAndPasteNothing)
{
    const OddEntryCase cases[] = {
        { "a named pipe", "b.fxb", OddEntryKind::namedPipe },
        { "a link to /dev/zero", "c.fxb", OddEntryKind::linkToDevZero },
        { "a preset padded beyond the bound", "d.fxb", OddEntryKind::fileOverTheBound },
        { "a link to a folder", "e.fxb", OddEntryKind::linkToFolder },
        { "a socket", "f.fxb", OddEntryKind::socket },
    };
    constexpr double promptMs = 100.0;

    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            r.getChildFile ("Dest").createDirectory();
            writeFile (r.getChildFile ("Folder/inside.fxb"), "x");
        }));
    setKnobs (0.3, 0.6);
    ASSERT_NO_FATAL_FAILURE (save ("Padded"));
    setKnobs (0.5, 0.75);
    ASSERT_NO_FATAL_FAILURE (save ("Real"));
    const OddEntryRemovedAtTheEnd socketGoes { root.getChildFile ("f.fxb").getFullPathName().toStdString() };
    for (const auto& c : cases)
        ASSERT_TRUE (oddEntryMake (c.kind, root.getChildFile (c.fileName), root.getChildFile ("Folder"),
                                   root.getChildFile ("Padded.fxb")))
            << c.what << ": " << std::strerror (errno);
    page().GetBrowserState().SelectFolder (root.getFullPathName(), -1);
    tick();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto entry = root.getChildFile (c.fileName);
        const int row = rowOf (*column (0), c.fileName);
        EXPECT_EQ (row >= 0, c.kind != OddEntryKind::linkToFolder);
        if (row >= 0)
        {
            EXPECT_EQ (column (0)->GetKinds()[row], "false") << "listed as a file";
        }
        setKnobs (0.2, 0.1);
        const auto before = oddEntriesSnapshot (root);

        double longestLoadStep = 0.0;
        {
            const CallWatchdog watchdog (std::string ("the load of ") + c.what, CallWatchdog::releasePipe (entry));
            if (auto* cell = cellOf (0, c.fileName))
                cell->mouseDown (pressOn (*cell, juce::ModifierKeys::leftButtonModifier));
            else
                page().GetBrowserState().SelectFile (entry.getFullPathName());
            page().timerCallback();
            ASSERT_TRUE (data().GetLoadPresetRequest()) << "the page asks for the entry";
            longestLoadStep = oddEntryLongestStepUntil ([&] { return ! data().GetLoadPresetRequest(); });
            ASSERT_FALSE (data().GetLoadPresetRequest());
        }
        EXPECT_LT (longestLoadStep, promptMs);
        EXPECT_TRUE (knobsAre (0.2, 0.1)) << "nothing is applied";
        EXPECT_FLOAT_EQ (processor->getParameter (KnobInputL), 0.2f);

        double pasteTook = 0.0;
        {
            const CallWatchdog watchdog (std::string ("the paste of ") + c.what, CallWatchdog::releasePipe (entry));
            auto* dest = cellOf (0, "Dest");
            ASSERT_NE (dest, nullptr);
            page().GetBrowserState().SetClipboardPath (entry.getFullPathName());
            const auto start = juce::Time::getMillisecondCounterHiRes();
            dest->HandleFolderMenuResult (Cell::pasteIntoItem, root.getChildFile ("Dest").getFullPathName(),
                                          page().GetBrowserState().GetClipboardPath());
            pasteTook = juce::Time::getMillisecondCounterHiRes() - start;
        }
        EXPECT_LT (pasteTook, promptMs);
        tick();
        EXPECT_EQ (PresetQuestion::FindOpen ("Preset already exists"), nullptr);
        EXPECT_EQ (oddEntriesSnapshot (root), before) << "no file changed";

        // The host still serves its engineer: a preset clicked next loads.
        ASSERT_TRUE (press (0, "Real.fxb"));
        EXPECT_TRUE (pumpUntil ([&] { return knobsAre (0.5, 0.75); }, 3000));
    }
}

//==============================================================================
// New folders and renames.

// "New folder" lists the folder selected with its name open for typing; Return renames it.
TEST_F (PresetBrowserTest, ANewFolderOpensItsNameAndReturnRenamesIt)
{
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            r.getChildFile ("untitled folder").createDirectory();
            writeFile (r.getChildFile ("p.fxb"), "x");
        }));
    column (0)->HandleBackgroundMenuResult (TableDemoComponent::newFolderItem, root.getFullPathName(), {});
    EXPECT_TRUE (root.getChildFile ("untitled folder 1").isDirectory());

    Cell* cell = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            page().timerCallback();
            cell = cellOf (0, "untitled folder 1");
            return cell != nullptr && cell->isBeingEdited();
        },
        2000));
    EXPECT_TRUE (column (0)->GetTable().isRowSelected (rowOf (*column (0), "untitled folder 1")));
    EXPECT_EQ (column (1), nullptr) << "the new folder's selection opens nothing";

    ASSERT_NO_FATAL_FAILURE (typeAndReturn (*cell, "Drums"));
    EXPECT_TRUE (root.getChildFile ("Drums").isDirectory());
    EXPECT_FALSE (root.getChildFile ("untitled folder 1").exists());
    EXPECT_TRUE (lists (0, "Drums"));
    EXPECT_FALSE (lists (0, "untitled folder 1"));
}

// A rename onto a name the folder holds fails; both entries stay, the column shows the old
// name. The same edit to a free name renames.
TEST_F (PresetBrowserTest, RenamingOntoAnExistingNameKeepsBoth)
{
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            writeFile (r.getChildFile ("a.fxb"), "a");
            writeFile (r.getChildFile ("b.fxb"), "b");
        }));
    auto* cell = cellOf (0, "a.fxb");
    ASSERT_NE (cell, nullptr);
    ASSERT_NO_FATAL_FAILURE (typeAndReturn (*cell, "b.fxb"));

    EXPECT_EQ (root.getChildFile ("a.fxb").loadFileAsString(), "a");
    EXPECT_EQ (root.getChildFile ("b.fxb").loadFileAsString(), "b");
    EXPECT_TRUE (lists (0, "a.fxb"));
    EXPECT_TRUE (lists (0, "b.fxb"));
    cell = cellOf (0, "a.fxb");
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->getText(), "a.fxb");

    ASSERT_NO_FATAL_FAILURE (typeAndReturn (*cell, "c"));
    EXPECT_FALSE (root.getChildFile ("a.fxb").exists());
    EXPECT_EQ (root.getChildFile ("c").loadFileAsString(), "a") << "the name is taken as typed";
    EXPECT_TRUE (lists (0, "c"));
    EXPECT_FALSE (lists (0, "a.fxb"));
}

//==============================================================================
// Deep and long folders.

// Folders five deep open one after another; the deepest three columns stay in view, and a
// click in the leftmost of them brings the shallower ones back.
TEST_F (PresetBrowserTest, DeepFoldersKeepTheDeepestThreeColumnsInView)
{
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            writeFile (r.getChildFile ("L1/L2/L3/L4/L5/deepest.fxb"), "x");
            writeFile (r.getChildFile ("L1/one.fxb"), "x");
            writeFile (r.getChildFile ("top.fxb"), "x");
        }));

    const char* levels[] = { "L1", "L2", "L3", "L4", "L5" };
    for (int c = 0; c < 5; ++c)
    {
        ASSERT_TRUE (press (c, levels[c])) << "column " << c;
        ASSERT_NE (column (c + 1), nullptr) << "column " << c + 1;
        EXPECT_EQ (column (c + 1)->GetFolderPath(), column (c)->GetPaths()[rowOf (*column (c), levels[c])]);
        EXPECT_EQ (page().GetDeepestColumn(), c + 1);
        EXPECT_EQ (page().GetFirstColumnInView(), juce::jmax (0, c + 1 - 2));
        for (int shown = 0; shown <= c + 1; ++shown)
            EXPECT_EQ (column (shown)->isVisible(), shown >= page().GetFirstColumnInView())
                << "column " << shown << " after opening column " << c + 1;
        if (c == 0)
            WindowSnapshots::save (page(), "presets-two-columns-deep");
        if (c == 2)
            WindowSnapshots::save (page(), "presets-four-columns-deep");
    }
    EXPECT_TRUE (lists (5, "deepest.fxb"));

    // The columns in view sit side by side, left to right.
    const int first = page().GetFirstColumnInView();
    EXPECT_LT (column (first)->getX(), column (first + 1)->getX());
    EXPECT_LT (column (first + 1)->getX(), column (first + 2)->getX());
    EXPECT_LE (column (first + 2)->getRight(), page().getWidth());

    ASSERT_EQ (first, 3);
    ASSERT_TRUE (press (3, "L4"));
    EXPECT_EQ (page().GetDeepestColumn(), 4);
    EXPECT_LT (page().GetFirstColumnInView(), first);
    EXPECT_TRUE (column (page().GetFirstColumnInView())->isVisible());
    EXPECT_FALSE (column (5) != nullptr && column (5)->isVisible());

    // Back at the root: one click on a shallow folder shows the shallow columns again.
    for (int step = 0; step < 5 && page().GetFirstColumnInView() > 0; ++step)
    {
        const int back = page().GetFirstColumnInView();
        ASSERT_TRUE (press (back, levels[back])) << "column " << back;
        ASSERT_LT (page().GetFirstColumnInView(), back);
    }
    ASSERT_TRUE (press (0, "L1"));
    EXPECT_EQ (page().GetDeepestColumn(), 1);
    EXPECT_TRUE (column (0)->isVisible());
    EXPECT_TRUE (column (1)->isVisible());
    EXPECT_FALSE (column (2) != nullptr && column (2)->isVisible());
}

// More than a hundred presets and more than 99 rows: every one is listed and the last can be
// scrolled to and clicked.
TEST_F (PresetBrowserTest, AFolderOfManyPresetsListsThemAll)
{
    constexpr int folders = 5, presets = 120;
    ASSERT_NO_FATAL_FAILURE (open (
        [] (const juce::File& r)
        {
            for (int i = 0; i < folders; ++i)
                r.getChildFile ("Many/d" + juce::String (i)).createDirectory();
            for (int i = 0; i < presets; ++i)
                writeFile (r.getChildFile ("Many/p" + juce::String (i).paddedLeft ('0', 3) + ".fxb"), juce::String (i));
        }));
    ASSERT_TRUE (press (0, "Many"));
    auto* many = column (1);
    ASSERT_NE (many, nullptr);
    EXPECT_EQ (many->getNumRows(), folders + presets);
    EXPECT_EQ (many->GetNames().size(), folders + presets);
    for (int i = 0; i < presets; ++i)
        EXPECT_GE (rowOf (*many, "p" + juce::String (i).paddedLeft ('0', 3) + ".fxb"), 0) << i;

    const int last = folders + presets - 1;
    many->GetTable().scrollToEnsureRowIsOnscreen (last);
    PluginHost::pumpMessages (50);
    auto* cell = many->GetCell (last);
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->GetPath(), many->GetPaths()[last]);
    EXPECT_EQ (cell->getText(), many->GetNames()[last]);
    cell->mouseDown (pressOn (*cell, juce::ModifierKeys::leftButtonModifier));
    tick();
    EXPECT_EQ (data().GetPresetToLoad(), many->GetPaths()[last]);
}

TEST_F (PresetBrowserTest, AnEmptyRootShowsAnEmptyColumn)
{
    ASSERT_NO_FATAL_FAILURE (open());
    EXPECT_EQ (column (0)->getNumRows(), 0);
    EXPECT_TRUE (column (0)->isVisible());
    EXPECT_EQ (column (1), nullptr);
    WindowSnapshots::save (page(), "presets-empty-root");
}

//==============================================================================
// The row design that the page does not use.

// Rows stack without gaps and the host fits them; a press on the selected row asks nothing.
