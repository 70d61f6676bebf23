/*
 * A preset browser's table cell, a label for one file or folder entry at a column and row of its
 * owner's lists. A press selects the row, makes the entry's folder current in the browser state
 * and loads or lists it; a right press opens a menu instead. The menu answers asynchronously, and
 * its callback only stores the result and a flag, so the cell's timer carries out the answer on a
 * later tick. The same timer opens the editor when the browser state marks this cell's column and
 * row, and a finished edit renames the file through the owner.
 */
#include "EditableTextCustomComponent.h"

#include "PresetBrowserState.h"
#include "PresetFiles.h"

namespace
{
// The timer polls the row mark and the stored menu answers, so an answer is carried out within
// about this many milliseconds.
constexpr int cellTimerMs = 20;
constexpr juce::uint32 selectedTextColour = 0xff07305c;

const juce::String folderReplaceMessage ("This preset already exists. Do you want to replace it?");
const juce::String folderReplaceOk ("Ok");

// The press event may not carry the right button in every host; the system's own state does.
bool RightButtonDown (const juce::ModifierKeys& reported)
{
    return reported.isRightButtonDown() || juce::ModifierKeys::getCurrentModifiersRealtime().isRightButtonDown();
}
}   // namespace

using Cell = TableDemoComponent::EditableTextCustomComponent;

Cell::EditableTextCustomComponent (TableDemoComponent& ownerColumn, PresetBrowserState* state,
                                   const juce::String& entryPath, const juce::String& entryName,
                                   const juce::String& entryKind, int columnNumber, int rowNumber)
    : column (columnNumber),
      browserState (state),
      kind (entryKind),
      owner (ownerColumn),
      row (rowNumber),
      path (entryPath),
      name (entryName)
{
    // Losing the focus discards an edit; Return (or a click elsewhere while a box is open)
    // commits it.
    setEditable (true, true, true);
    // The font grows with the owner's scale: a scale of 0.5 gives 14 × 1.5 = 21 points.
    setFont (juce::Font (14.0f * (1.0f + owner.GetScale())));
    setText (name, juce::dontSendNotification);
    startTimer (cellTimerMs);
}

Cell::~EditableTextCustomComponent()
{
    stopTimer();
}

void Cell::setRowAndColumn (int newRow, int newColumnId)
{
    // An edit begun on another row must not rename this one.
    if (newRow != row && isBeingEdited())
        hideEditor (true);

    // Row and column are taken even when the row is past the owner's lists; the entry's name, path
    // and kind are then kept from before.
    row = newRow;
    columnId = newColumnId;
    if (! juce::isPositiveAndBelow (row, owner.GetNames().size()))
        return;

    name = owner.GetNames()[row];
    path = owner.GetPaths()[row];
    kind = owner.GetKinds()[row];
    setText (name, juce::dontSendNotification);
}

//==============================================================================
void Cell::mouseDown (const juce::MouseEvent& event)
{
    // The row is selected before MakeCurrent, so the table shows the press at once.
    owner.GetTable().selectRowsBasedOnModifierKeys (row, event.mods, false);
    MakeCurrent();

    if (RightButtonDown (event.mods))
    {
        ShowMenu();
        return;
    }

    // A press on the selected row loads the preset or lists the folder again.
    if (IsFolder())
        browserState->SelectFolder (path, column);
    else
        browserState->SelectFile (path);
}

// Label starts editing here on a single click; a click only selects.
void Cell::mouseUp (const juce::MouseEvent&)
{
}

void Cell::paint (juce::Graphics& g)
{
    auto& laf = getLookAndFeel();
    // The black text colour is set on the look and feel itself, not the cell, so it holds for
    // every label drawn with it.
    if (dynamic_cast<juce::LookAndFeel_V4*> (&laf) == nullptr)
        laf.setColour (juce::Label::textColourId, juce::Colours::black);

    juce::Label::paint (g);
}

// Light text would vanish on the pale blue of a selected row.
void Cell::ShowSelected (bool selected)
{
    if (selected)
        setColour (juce::Label::textColourId, juce::Colour (selectedTextColour));
    else
        removeColour (juce::Label::textColourId);
}

void Cell::inputAttemptWhenModal()
{
    // A click outside while the editor is open commits the text as Return would.
    if (auto* openEditor = getCurrentTextEditor())
        textEditorReturnKeyPressed (*openEditor);
}

void Cell::textWasEdited()
{
    owner.RenameFile (row, getText());
}

//==============================================================================
void Cell::MakeCurrent()
{
    // A press in column 1 while three columns show cuts the view to one. A folder then becomes
    // current for column 2, where its contents go; a file makes its parent current in its own
    // column.
    if (column < browserState->GetVisibleColumns())
        browserState->SetVisibleColumns (column);

    if (IsFolder())
        browserState->SetCurrentFolder (path, column + 1);
    else
        browserState->SetCurrentFolder (juce::File (path).getParentDirectory().getFullPathName(), column);
}

juce::PopupMenu Cell::CreateMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (renameItem, "Rename");
    menu.addItem (openInFileSystemItem, "Open in file system");
    if (IsFolder())
    {
        // Paste is greyed out until a path has been copied.
        menu.addItem (pasteIntoItem, "Paste", browserState->HasClipboardPath());
    }
    else
    {
        menu.addItem (copyItem, "Copy");
        menu.addItem (deleteItem, "Delete");
    }
    return menu;
}

void Cell::ShowMenu()
{
    const bool folderMenu = IsFolder();
    // The entry and clipboard are taken when the menu opens: the cell may show another row by the
    // time the answer comes, and a deleted cell drops the answer.
    const auto entryPath = path;
    const auto copiedPath = browserState->GetClipboardPath();
    juce::Component::SafePointer<EditableTextCustomComponent> safeCell (this);

    CreateMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                [safeCell, folderMenu, entryPath, copiedPath] (int result)
                                {
                                    auto* cell = safeCell.getComponent();
                                    if (cell == nullptr)
                                        return;
                                    // Only recorded here; the timer acts on it.
                                    cell->menuPath = entryPath;
                                    cell->menuCopiedPath = copiedPath;
                                    if (folderMenu)
                                    {
                                        cell->folderMenuResult = result;
                                        cell->folderMenuDone = true;
                                    }
                                    else
                                    {
                                        cell->fileMenuResult = result;
                                        cell->fileMenuDone = true;
                                    }
                                });
}

void Cell::timerCallback()
{
    if (browserState->TestRowMark (column, row))
        showEditor();

    if (folderMenuDone)
    {
        // The flag is cleared first, so a menu opened while the answer is handled is not lost.
        folderMenuDone = false;
        HandleFolderMenuResult (folderMenuResult, menuPath, menuCopiedPath);
    }

    if (fileMenuDone)
    {
        fileMenuDone = false;
        HandleFileMenuResult (fileMenuResult, menuPath);
    }
}

// "Rename" edits the entry the menu was opened on only while the cell still shows it.
void Cell::HandleFileMenuResult (int item, const juce::String& filePath)
{
    if (item == renameItem)
    {
        if (filePath == path)
            showEditor();
    }
    else if (item == openInFileSystemItem)
    {
        TableDemoComponent::OpenInFileSystem (filePath);
    }
    else if (item == copyItem)
    {
        browserState->SetClipboardPath (filePath);
    }
    else if (item == deleteItem)
    {
        // A relative path deletes nothing.
        if (! juce::File::isAbsolutePath (filePath))
            return;
        const juce::File file (filePath);
        PresetFiles::DeleteFile (file);
        // The parent folder is selected with the column to the left, as a folder press there would
        // do, so this column is listed again without the deleted file.
        browserState->SelectFolder (file.getParentDirectory().getFullPathName(), column - 1);
    }
}

void Cell::HandleFolderMenuResult (int item, const juce::String& folder, const juce::String& copiedPath)
{
    if (item == renameItem)
    {
        if (folder == path)
            showEditor();
    }
    else if (item == openInFileSystemItem)
    {
        TableDemoComponent::OpenInFileSystem (folder);
    }
    else if (item == pasteIntoItem)
    {
        // A pasted entry with a name already in the folder asks this message before it replaces
        // it.
        owner.PasteInto (folder, copiedPath, column, { folderReplaceMessage, folderReplaceOk });
    }
}
