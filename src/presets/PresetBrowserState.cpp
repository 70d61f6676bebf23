/*
 * Keeps the preset page's shared record: the last scan's entries, the selection, clipboard,
 * current folder, visible columns, rescan request and per-column row marks. Every one-shot flag is
 * raised by a setter here and cleared by its Test call, so each change is acted on once by
 * whichever timer polls it first.
 */
#include "PresetBrowserState.h"

PresetBrowserState::PresetBrowserState()
{
    ClearEntries();
}

void PresetBrowserState::ClearEntries()
{
    // Every slot is reset, so after a scan that found nothing, GetEntry never returns the previous
    // scan's first entry.
    entries.fill ({});
    entryCount = 0;
}

// A scan may find more than the record keeps; the page reads only the first entry, and the
// columns keep their own complete lists.
void PresetBrowserState::AddEntry (bool isFolder, const juce::String& name, const juce::String& path, int column)
{
    // Entries past the limit are counted but not stored: a scan of 150 entries keeps 100 and
    // reports a count of 150.
    if (entryCount < maxEntries)
        entries[(size_t) entryCount] = { isFolder, name, path, entryCount, column };

    ++entryCount;
}

void PresetBrowserState::SelectFile (const juce::String& path)
{
    selectedPath = path;
    selectionChanged = true;
    // Choosing a file cancels a folder open that is still waiting, so the page loads the file
    // instead of listing a folder.
    openFolder = false;
}

void PresetBrowserState::SelectFolder (const juce::String& path, int column)
{
    selectedPath = path;
    selectedColumn = column;
    selectionChanged = true;
    openFolder = true;
}

void PresetBrowserState::SetClipboardPath (const juce::String& path)
{
    clipboardPath = path;
    clipboardValid = true;
}

void PresetBrowserState::RequestRescan (const juce::String& newFolderPath, const juce::String& folderName,
                                        const juce::String& folderToScan, int columnToRebuild)
{
    juce::ignoreUnused (newFolderPath);
    newFolderName = folderName;
    rescanFolder = folderToScan;
    rescanColumn = columnToRebuild;
    rescanRequest = true;
    openFolder = true;
}

void PresetBrowserState::SetRowMark (int column, int row)
{
    if (isMarkable (column, row))
        rowMarks.insert ({ column, row });
}

bool PresetBrowserState::TestRowMark (int column, int row)
{
    // Erasing makes the mark one-shot: it reports true once, then false until it is set again.
    return rowMarks.erase ({ column, row }) > 0;
}

void PresetBrowserState::ClearRowMarks (int column)
{
    for (auto it = rowMarks.begin(); it != rowMarks.end();)
        it = it->first == column ? rowMarks.erase (it) : std::next (it);
}

void PresetBrowserState::SetSelectedRow (int column, int row)
{
    // Only columns 0 to 2 keep a row; other columns are ignored here and read back as -1.
    if (column >= 0 && column < listColumns)
        selectedRow[(size_t) column] = row;
}

int PresetBrowserState::GetSelectedRow (int column) const
{
    return column >= 0 && column < listColumns ? selectedRow[(size_t) column] : -1;
}
