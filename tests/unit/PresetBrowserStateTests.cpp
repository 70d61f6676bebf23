// The record through which the preset page, its columns and their cells talk: one-shot flags
// that a consumer tests and clears, the scan's bookkeeping and the browser's clipboard.
#include "presets/PresetBrowserState.h"

#include <gtest/gtest.h>

// Clearing and then adding one blank entry still counts as one entry, and that entry keeps its
// column (3) while the cleared "old" entry is gone.
TEST (PresetBrowserState, AnEmptyScanLeavesOneEntryThatCarriesTheColumn)
{
    PresetBrowserState state;
    state.AddEntry (true, "old", "/p/old", 1);
    state.ClearEntries();
    state.AddEntry (false, {}, {}, 3);

    const auto entry = state.GetEntry();
    EXPECT_FALSE (entry.isFolder);
    EXPECT_TRUE (entry.name.isEmpty());
    EXPECT_TRUE (entry.path.isEmpty());
    EXPECT_EQ (entry.index, 0);
    EXPECT_EQ (entry.column, 3);
    EXPECT_EQ (state.GetEntryCount(), 1);
}

// After maxEntries + 50 additions the count reports all of them, while GetEntry still returns the
// first one added, "p0" in column 2.
TEST (PresetBrowserState, AScanBeyondTheKeptEntriesIsCountedAndKeepsTheFirst)
{
    PresetBrowserState state;
    for (int i = 0; i < PresetBrowserState::maxEntries + 50; ++i)
        state.AddEntry (false, "p" + juce::String (i), "/f/p" + juce::String (i), 2);

    EXPECT_EQ (state.GetEntryCount(), PresetBrowserState::maxEntries + 50);
    EXPECT_EQ (state.GetEntry().name, "p0");
    EXPECT_EQ (state.GetEntry().column, 2);
}

// Each Test call returns true once after its setter and false on the next call. The stored values
// (path, column, visible columns) are read without being consumed.
TEST (PresetBrowserState, FlagsAreOneShot)
{
    PresetBrowserState state;
    EXPECT_FALSE (state.TestSelectionChanged());
    EXPECT_FALSE (state.TestColumnsChanged());
    EXPECT_FALSE (state.TestRescanRequest());
    EXPECT_FALSE (state.TestSuppressRescan());

    state.SelectFolder ("/f/a", 1);
    state.SetVisibleColumns (2);
    state.SuppressRescan();
    EXPECT_TRUE (state.TestSelectionChanged());
    EXPECT_FALSE (state.TestSelectionChanged());
    // SelectFolder also raises the open-folder flag, separately from the selection flag.
    EXPECT_TRUE (state.TestOpenFolder());
    EXPECT_FALSE (state.TestOpenFolder());
    EXPECT_TRUE (state.TestColumnsChanged());
    EXPECT_FALSE (state.TestColumnsChanged());
    EXPECT_TRUE (state.TestSuppressRescan());
    EXPECT_FALSE (state.TestSuppressRescan());
    EXPECT_EQ (state.GetSelectedPath(), "/f/a");
    EXPECT_EQ (state.GetSelectedColumn(), 1);
    EXPECT_EQ (state.GetVisibleColumns(), 2);
}

TEST (PresetBrowserState, TheLastSelectionBeforeATickCounts)
{
    PresetBrowserState state;
    // RequestRescan takes the new folder's path, its name, the folder to rescan and the column,
    // and it does not count as a selection.
    state.RequestRescan ("/f/untitled folder", "untitled folder", "/f", 0);
    EXPECT_FALSE (state.TestSelectionChanged()) << "a rescan request is no selection";
    state.SelectFile ("/f/a.fxb");
    // Only SelectFolder raises open-folder; a file selected afterwards leaves it false.
    EXPECT_FALSE (state.TestOpenFolder()) << "the file selected after it is loaded, not opened";

    // The rescan request survives the later file selection, with its folder, column and new folder
    // name unchanged.
    EXPECT_TRUE (state.TestRescanRequest());
    EXPECT_EQ (state.GetRescanFolder(), "/f");
    EXPECT_EQ (state.GetRescanColumn(), 0);
    EXPECT_EQ (state.GetNewFolderName(), "untitled folder");
}

TEST (PresetBrowserState, TheClipboardKeepsTheLastCopy)
{
    PresetBrowserState state;
    EXPECT_FALSE (state.HasClipboardPath());
    state.SetClipboardPath ("/f/a.fxb");
    state.SetClipboardPath ("/g/b.fxb");
    EXPECT_TRUE (state.HasClipboardPath());
    EXPECT_EQ (state.GetClipboardPath(), "/g/b.fxb");
}

// Each mark is consumed by the test that reads it. A negative column or row is not stored, while
// column 120 and row 250 are.
TEST (PresetBrowserState, RowMarksReachAnyRowAndAreClearedWithTheirColumn)
{
    PresetBrowserState state;
    const struct
    {
        int column, row;
        bool kept;
    } cases[] = { { 0, 0, true },   { 3, 98, true },  { 5, 250, true },
                  { 120, 1, true }, { -1, 0, false }, { 0, -1, false } };
    for (const auto& c : cases)
    {
        state.SetRowMark (c.column, c.row);
        EXPECT_EQ (state.TestRowMark (c.column, c.row), c.kept) << c.column << "/" << c.row;
        EXPECT_FALSE (state.TestRowMark (c.column, c.row));
    }

    state.SetRowMark (2, 4);
    state.SetRowMark (3, 4);
    // ClearRowMarks removes only the marks of the column it is given; column 3 keeps its mark on
    // row 4.
    state.ClearRowMarks (2);
    EXPECT_FALSE (state.TestRowMark (2, 4));
    EXPECT_TRUE (state.TestRowMark (3, 4));
}

TEST (PresetBrowserState, SelectedRowsServeThreeListsOnly)
{
    PresetBrowserState state;
    // Every column, including -1, reports -1 before any row is set.
    for (int column : { -1, 0, 1, 2, 3 })
        EXPECT_EQ (state.GetSelectedRow (column), -1);

    state.SetSelectedRow (2, 7);
    // Column 3 does not keep a selected row: after setting 9 it still reports -1, while column 2
    // keeps its 7.
    state.SetSelectedRow (3, 9);
    EXPECT_EQ (state.GetSelectedRow (2), 7);
    EXPECT_EQ (state.GetSelectedRow (3), -1);
}
