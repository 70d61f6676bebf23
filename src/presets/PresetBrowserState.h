#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <set>
#include <utility>

// One entry of the last folder scan.
struct PresetBrowserEntry
{
    bool isFolder = false;
    juce::String name;   // extension included
    juce::String path;   // folder, separator, name
    int index = 0;       // its position in the scan
    int column = 0;      // the column the scan fills
};

// How the pieces of the preset page talk to each other: a producer writes the values and
// raises a one-shot flag, a consumer polls the flag from its timer, clears it and acts. The
// page's timer consumes the selection, column and rescan flags; each name cell's timer the
// rename mark of its row. It does no file work itself. Message thread only.
class PresetBrowserState
{
public:
    static constexpr int maxEntries = 100;   // the scan keeps this many; more are counted, not kept
    static constexpr int maxColumns = 99;    // columns 0 to 98
    static constexpr int listColumns = 3;

    PresetBrowserState();

    void SetRootPath (const juce::String& path) { rootPath = path; }
    juce::String GetRootPath() const { return rootPath; }

    void ClearEntries();
    void AddEntry (bool isFolder, const juce::String& name, const juce::String& path, int column);
    PresetBrowserEntry GetEntry() const { return entries[0]; }
    int GetEntryCount() const noexcept { return entryCount; }

    void SelectFile (const juce::String& path);
    void SelectFolder (const juce::String& path, int column);
    bool TestSelectionChanged() { return testAndClear (selectionChanged); }
    bool TestOpenFolder() { return testAndClear (openFolder); }
    juce::String GetSelectedPath() const { return selectedPath; }
    int GetSelectedColumn() const noexcept { return selectedColumn; }

    void SetClipboardPath (const juce::String& path);
    juce::String GetClipboardPath() const { return clipboardPath; }
    bool HasClipboardPath() const noexcept { return clipboardValid; }

    void SetCurrentColumn (int column) noexcept { currentColumn = column; }
    int GetCurrentColumn() const noexcept { return currentColumn; }

    // The current folder and the column that shows it change together.
    void SetCurrentFolder (const juce::String& path, int column)
    {
        rootPath = path;
        currentColumn = column;
    }

    void SetVisibleColumns (int n) noexcept
    {
        visibleColumns = n;
        columnsChanged = true;
    }
    int GetVisibleColumns() const noexcept { return visibleColumns; }
    bool TestColumnsChanged() { return testAndClear (columnsChanged); }

    // The new folder's path is not kept: the rebuilt column finds the row by its name.
    void RequestRescan (const juce::String& newFolderPath, const juce::String& folderName,
                        const juce::String& folderToScan, int columnToRebuild);
    bool TestRescanRequest() { return testAndClear (rescanRequest); }
    juce::String GetRescanFolder() const { return rescanFolder; }
    int GetRescanColumn() const noexcept { return rescanColumn; }
    juce::String GetNewFolderName() const { return newFolderName; }
    // Forgets the name once the rebuilt column has marked it, so that a later rebuild of any
    // column never marks a row again.
    void ClearNewFolderName() { newFolderName.clear(); }

    void SetNewFolderRow (int row) noexcept { newFolderRow = row; }
    int GetNewFolderRow() const noexcept { return newFolderRow; }

    // Any row of any column can be marked (a new folder may land far down a long list);
    // negative numbers are ignored.
    void SetRowMark (int column, int row);
    bool TestRowMark (int column, int row);
    // Every mark of the column: called when the column is rebuilt.
    void ClearRowMarks (int column);

    void SuppressRescan() noexcept { suppressRescan = true; }
    bool TestSuppressRescan() { return testAndClear (suppressRescan); }

    void SetSelectedRow (int column, int row);
    int GetSelectedRow (int column) const;

    // The lists of the row design that nothing creates: always none.
    int GetListCount() const noexcept { return listCount; }

private:
    static bool testAndClear (bool& flag)
    {
        const bool was = flag;
        flag = false;
        return was;
    }

    static bool isMarkable (int column, int row) noexcept { return column >= 0 && row >= 0; }

    juce::String rootPath;
    std::array<PresetBrowserEntry, maxEntries> entries;
    std::set<std::pair<int, int>> rowMarks;   // (column, row)
    juce::String selectedPath;
    bool selectionChanged = false;
    bool openFolder = false;
    int selectedColumn = 0;
    std::array<int, listColumns> selectedRow { -1, -1, -1 };
    bool clipboardValid = false;
    int entryCount = 0;
    int currentColumn = 0;
    juce::String clipboardPath;
    int visibleColumns = 0;
    bool columnsChanged = false;
    bool rescanRequest = false;
    bool suppressRescan = false;
    int rescanColumn = 0;
    int newFolderRow = 0;
    juce::String rescanFolder;
    juce::String newFolderName;
    const int listCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserState)
};
