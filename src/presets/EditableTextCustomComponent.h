#pragma once

#include "TableDemoComponent.h"

// The cell that shows one name of a folder column. A left press selects the row, so that the
// page loads the preset or opens the folder; a right press opens the file menu ("Rename",
// "Open in file system", "Copy", "Delete") or the folder menu ("Rename", "Open in file system",
// "Paste"); an edit of the text (double click, "Rename", or a new folder's mark) renames the
// entry through the column. Menus capture the row's path when they open and reach the cell
// through a safe pointer, so a cell handed another row or deleted meanwhile never acts on
// another entry. Message thread only.
class TableDemoComponent::EditableTextCustomComponent : public juce::Label, private juce::Timer
{
public:
    enum Item
    {
        renameItem = 1,
        openInFileSystemItem = 2,
        copyItem = 3,        // files only
        pasteIntoItem = 4,   // folders only ("Paste")
        deleteItem = 4       // files only ("Delete")
    };

    EditableTextCustomComponent (TableDemoComponent& owner, PresetBrowserState* browserState, const juce::String& path,
                                 const juce::String& name, const juce::String& kind, int column, int row);
    ~EditableTextCustomComponent() override;

    void setRowAndColumn (int newRow, int newColumnId);
    // The table tells every cell in view whether its row is selected, whenever that changes.
    void ShowSelected (bool selected);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void inputAttemptWhenModal() override;
    void textWasEdited() override;

    bool IsFolder() const { return kind == "true"; }
    int GetRow() const noexcept { return row; }
    const juce::String& GetPath() const noexcept { return path; }

    // The menu of the row's kind as the right press shows it (for tests too).
    juce::PopupMenu CreateMenu() const;
    // Carry out a menu item on the path captured when the menu opened (a file's path, or the
    // folder that the press made current).
    void HandleFileMenuResult (int item, const juce::String& filePath);
    void HandleFolderMenuResult (int item, const juce::String& folder, const juce::String& copiedPath);

private:
    void timerCallback() override;
    void MakeCurrent();
    void ShowMenu();

    int column = 0;
    PresetBrowserState* browserState = nullptr;
    int folderMenuResult = 0;
    bool folderMenuDone = false;
    int fileMenuResult = 0;
    bool fileMenuDone = false;
    juce::String menuPath, menuCopiedPath;   // captured when the menu opened
    juce::String kind;
    TableDemoComponent& owner;
    int row = 0;
    int columnId = TableDemoComponent::nameColumnId;
    juce::String path;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTextCustomComponent)
};
