#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalData;
class PresetBrowserState;

// One column of the preset page: a table that lists one folder, its sub-folders first and then
// its files, with a folder icon in a narrow first column and the names, headed by the folder's
// name, in the second. A change of the selection tells the page through the browser state to
// load the chosen preset or to open the chosen folder in the next column. A right click on the
// empty part of the column offers "Open in file system", "Paste" and "New folder". The names
// are shown by editable cells, which rename through RenameFile. Message thread only.
//
// Menus and questions capture the paths they act on when they open, and reach the column
// only through a safe pointer: a column rebuilt or closed meanwhile is never acted on.
class TableDemoComponent : public juce::Component,
                           public juce::TableListBoxModel,
                           public juce::KeyListener,
                           private juce::Timer
{
public:
    class EditableTextCustomComponent;

    enum ColumnId
    {
        iconColumnId = 1,
        nameColumnId = 2
    };

    enum BackgroundItem
    {
        renameItem = 1,   // shown disabled
        openInFileSystemItem = 2,
        pasteItem = 4,
        newFolderItem = 5
    };

    TableDemoComponent (const juce::String& folderPath, const juce::StringArray& names, const juce::StringArray& paths,
                        const juce::String& title, const juce::StringArray& kinds, int column, float scale,
                        PresetBrowserState* browserState, const GlobalData* owner);
    ~TableDemoComponent() override;

    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void resized() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    // After a cell's text was edited: renames the row's file or folder within its folder (never
    // over an existing entry) and lists the column again, which shows what the disk holds.
    void RenameFile (int row, const juce::String& newName);

    // Makes the first free "untitled folder..." in the folder and asks the page to list the
    // column again with the new folder's name in edit.
    void CreateNewFolder (const juce::String& folder, int column);

    // The background menu as the right click shows it (for tests too).
    juce::PopupMenu CreateBackgroundMenu() const;
    // Carries out a background menu item on the folder and the copied file captured when the
    // menu opened.
    void HandleBackgroundMenuResult (int item, const juce::String& folder, const juce::String& copiedPath);

    // Pastes the copied file into the folder, asking first when a file of its name exists;
    // then the page lists relistColumn + 1 with the folder. Shared by the column's and the
    // folder cells' "Paste", which ask with their own texts.
    struct PasteQuestion
    {
        juce::String message, okText;
    };
    void PasteInto (const juce::String& folder, const juce::String& copiedPath, int relistColumn,
                    const PasteQuestion& question);

    // Opens the entry in the system's file manager without a shell.
    static void OpenInFileSystem (const juce::String& path);

    juce::TableListBox& GetTable() noexcept { return table; }
    const juce::StringArray& GetNames() const noexcept { return names; }
    const juce::StringArray& GetPaths() const noexcept { return paths; }
    const juce::StringArray& GetKinds() const noexcept { return kinds; }
    const juce::String& GetFolderPath() const noexcept { return folderPath; }
    int GetColumn() const noexcept { return column; }
    float GetScale() const noexcept { return scale; }
    PresetBrowserState* GetBrowserState() const noexcept { return browserState; }
    const GlobalData* GetOwner() const noexcept { return owner; }

    // The cell that shows the row now, or null when the row is not in view.
    EditableTextCustomComponent* GetCell (int row);

private:
    void timerCallback() override;
    bool IsFolderRow (int row) const { return kinds[row] == "true"; }
    int Scaled (float v) const noexcept { return (int) (v * scale + v); }

    juce::TableListBox table;
    int menuResult = 0;
    bool menuDone = false;
    juce::String menuFolder, menuCopiedPath;   // captured when the background menu opened
    juce::String folderPath;
    juce::StringArray names, paths;
    juce::String title;
    juce::StringArray kinds;
    float scale = 0.0f;
    juce::Font font { 14.0f, juce::Font::plain };
    std::unique_ptr<juce::Drawable> folderIcon;
    int numRows = 0;
    int column = 0;
    PresetBrowserState* browserState = nullptr;
    const GlobalData* owner = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TableDemoComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableDemoComponent)
};
