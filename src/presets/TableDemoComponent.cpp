/*
 * Implements one folder column of the preset page as a TableListBox model over three parallel
 * arrays of names, paths and kinds, where the kind "true" marks a folder. The icon column is
 * painted, while name cells are editable components that refreshComponentForCell builds or reuses.
 * Selection changes, relisting and new-folder requests go out through the shared
 * PresetBrowserState, which the page carries out. The right-click menu is asynchronous: its
 * callback only stores the choice and the paths captured when it opened, and the 20 ms timer later
 * passes them to HandleBackgroundMenuResult.
 */
#include "TableDemoComponent.h"

#include "EditableTextCustomComponent.h"
#include "PresetBrowserState.h"
#include "PresetFiles.h"
#include "PresetQuestion.h"

#include "core/Artwork.h"

namespace
{
// The timer only polls for a finished background menu, so a choice is carried out at most about 20
// ms after the menu closes.
constexpr int tableTimerMs = 20;
constexpr float iconColumnWidth = 15.0f;
constexpr float nameColumnWidth = 125.0f;
constexpr int tableMargin = 8;
constexpr juce::uint32 outlineColour = 0xff808080;
constexpr juce::uint32 selectedRowColour = 0xffadd8e6;
// Odd rows are shaded 3% of the way from the list's background colour toward its text colour.
constexpr float alternateRowShade = 0.03f;
constexpr float iconPart = 0.8f;   // of the icon column's width
constexpr int rowHeight = 20;
constexpr int headerHeight = 25;

// These texts serve the column's own Paste; folder cells pass their own texts to PasteInto.
const juce::String replaceTitle ("Preset already exists");
const juce::String columnReplaceMessage ("This Preset already exists. Do you want to replace it?");
const juce::String columnReplaceOk ("OK");

// A path that is not absolute names no entry: JUCE would read it relative to the working
// directory.
juce::File EntryAt (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

std::unique_ptr<juce::Drawable> MakeFolderIcon()
{
    return std::make_unique<juce::DrawableImage> (Artwork::loadShared (Artwork::Id::folderIcon));
}
}   // namespace

TableDemoComponent::TableDemoComponent (const juce::String& folderToList, const juce::StringArray& rowNames,
                                        const juce::StringArray& rowPaths, const juce::String& headerTitle,
                                        const juce::StringArray& rowKinds, int columnNumber, float guiScale,
                                        PresetBrowserState* state, const GlobalData* instance)
    : folderPath (folderToList),
      names (rowNames),
      paths (rowPaths),
      title (headerTitle),
      kinds (rowKinds),
      scale (guiScale),
      folderIcon (MakeFolderIcon()),
      column (columnNumber),
      browserState (state),
      owner (instance)
{
    // The state pointer must not be null, because it is dereferenced here and in every later
    // request.
    browserState->SetVisibleColumns (column);

    addAndMakeVisible (table);
    table.setModel (this);

    auto& header = table.getHeader();
    // Scaled adds v times scale to v, so the icon column is 15 px at scale 0 and 30 px at scale 1.
    // The name column is (int)(125 × 0.5 + 125) = 187 px at scale 0.5. Width, minimum and maximum
    // are equal, so neither column can be resized.
    const int iconWidth = Scaled (iconColumnWidth);
    const int nameWidth = Scaled (nameColumnWidth);
    header.addColumn ("Dir", iconColumnId, iconWidth, iconWidth, iconWidth);
    header.addColumn (title, nameColumnId, nameWidth, nameWidth, nameWidth);
    // With no header menu, and with sortOrderChanged ignoring sorting, rows stay in the order they
    // were given.
    header.setPopupMenuActive (false);

    table.setColour (juce::ListBox::outlineColourId, juce::Colour (outlineColour));
    table.setOutlineThickness (1);
    // Rows, header and names grow with the window, so a large window stays legible.
    table.setRowHeight (Scaled ((float) rowHeight));
    table.setHeaderHeight (Scaled ((float) headerHeight));
    table.setAutoSizeMenuOptionShown (false);
    // The names are cut with an ellipsis; a horizontal bar would only cover the last row.
    table.getViewport()->setScrollBarsShown (true, false);

    startTimer (tableTimerMs);
}

TableDemoComponent::~TableDemoComponent()
{
    // The timer stops first, so a stored menu result cannot run while the column is being torn
    // down.
    stopTimer();
    // Clearing the weak reference makes every SafePointer held by an open menu or question return
    // null, so their callbacks skip this column.
    masterReference.clear();
    // The cells go before the arrays they read.
    table.setModel (nullptr);
}

//==============================================================================
int TableDemoComponent::getNumRows()
{
    // The row count follows names; paths and kinds are read with the same row index and must be at
    // least as long.
    numRows = names.size();
    return numRows;
}

void TableDemoComponent::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    const auto& laf = getLookAndFeel();
    const auto alternate = laf.findColour (juce::ListBox::backgroundColourId)
                               .interpolatedWith (laf.findColour (juce::ListBox::textColourId), alternateRowShade);
    if (rowIsSelected)
        g.fillAll (juce::Colour (selectedRowColour));
    else if (rowNumber % 2 != 0)
        g.fillAll (alternate);
}

void TableDemoComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // The table may ask for a row past the end while the list changes, so such rows are left
    // blank.
    if (! juce::isPositiveAndBelow (rowNumber, names.size()))
        return;

    const auto& laf = getLookAndFeel();
    g.setColour (laf.findColour (juce::ListBox::textColourId));
    g.setFont (font);

    if (columnId == iconColumnId)
    {
        // Centred in its column and clear of its edges: drawn from the column's left edge plus
        // a margin, the icon was as wide as the column and lost its right side to it.
        const auto side = juce::jmin ((float) width, (float) height) * iconPart;
        if (IsFolderRow (rowNumber) && folderIcon != nullptr)
            folderIcon->drawWithin (
                g, juce::Rectangle<float> (side, side).withCentre ({ (float) width * 0.5f, (float) height * 0.5f }),
                juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    else if (columnId == nameColumnId)
    {
        // The text starts 2 × scale + 10 px in, which is 10 px at scale 0 and 12 px at scale 1. A
        // name too long for the cell ends in an ellipsis because of the final true.
        g.drawText (names[rowNumber], (int) (2.0f * scale + 10.0f), 0, width - 4, height,
                    juce::Justification::centredLeft, true);
    }

    // A 1 px stripe in the background colour along the cell's right edge separates the two
    // columns.
    g.setColour (laf.findColour (juce::ListBox::backgroundColourId));
    g.fillRect (width - 1, 0, 1, height);
}

juce::Component* TableDemoComponent::refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                                              juce::Component* existingComponentToUpdate)
{
    // Only the name column has a component. For the icon column or a stale row, any old component
    // is deleted and null is returned, which tells the table there is none.
    if (columnId != nameColumnId || ! juce::isPositiveAndBelow (rowNumber, names.size()))
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    // A cell of the right type is reused; anything else is deleted and replaced by a new cell
    // built from this row's path, name and kind.
    auto* cell = dynamic_cast<EditableTextCustomComponent*> (existingComponentToUpdate);
    if (cell == nullptr)
    {
        delete existingComponentToUpdate;
        cell = new EditableTextCustomComponent (*this, browserState, paths[rowNumber], names[rowNumber],
                                                kinds[rowNumber], column, rowNumber);
    }

    // When this row shows the folder just created, the state learns the row where it landed.
    if (names[rowNumber] == browserState->GetNewFolderName())
        browserState->SetNewFolderRow (rowNumber);

    cell->setRowAndColumn (rowNumber, columnId);
    cell->ShowSelected (isRowSelected);
    return cell;
}

void TableDemoComponent::backgroundClicked (const juce::MouseEvent& event)
{
    // Any click on the empty area makes this column's folder the current one, before the kind of
    // click is checked.
    browserState->SetCurrentFolder (folderPath, column);

    // The raw flags must equal the right-button flag exactly, so a right click with a modifier key
    // held shows no menu.
    if (event.mods.getRawFlags() != juce::ModifierKeys::rightButtonModifier)
        return;

    // The folder and clipboard path are copied now, so the menu acts on what was current when it
    // opened even if the clipboard changes meanwhile.
    const auto folder = folderPath;
    const auto copiedPath = browserState->GetClipboardPath();
    juce::Component::SafePointer<TableDemoComponent> safeColumn (this);

    CreateBackgroundMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                          [safeColumn, folder, copiedPath] (int result)
                                          {
                                              auto* target = safeColumn.getComponent();
                                              if (target == nullptr)
                                                  return;
                                              // The callback only stores the choice and
                                              // timerCallback carries it out; a dismissed menu
                                              // stores 0, which matches no item.
                                              target->menuResult = result;
                                              target->menuFolder = folder;
                                              target->menuCopiedPath = copiedPath;
                                              target->menuDone = true;
                                          });
}

void TableDemoComponent::sortOrderChanged (int, bool)
{
}

int TableDemoComponent::getColumnAutoSizeWidth (int)
{
    return 1;
}

void TableDemoComponent::selectedRowsChanged (int lastRowSelected)
{
    // A cleared selection reports -1: nothing to load or open.
    if (! juce::isPositiveAndBelow (lastRowSelected, paths.size()))
        return;

    // A folder is opened in the column after this one through SelectFolder with this column's
    // index, while a file goes to SelectFile.
    if (IsFolderRow (lastRowSelected))
        browserState->SelectFolder (paths[lastRowSelected], column);
    else
        browserState->SelectFile (paths[lastRowSelected]);
}

//==============================================================================
void TableDemoComponent::resized()
{
    table.setBounds (getLocalBounds().reduced (tableMargin));
}

void TableDemoComponent::paint (juce::Graphics&)
{
}

bool TableDemoComponent::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return true;
}

//==============================================================================
void TableDemoComponent::timerCallback()
{
    if (! menuDone)
        return;
    // The flag is cleared before handling, so each stored choice is carried out once.
    menuDone = false;
    HandleBackgroundMenuResult (menuResult, menuFolder, menuCopiedPath);
}

juce::PopupMenu TableDemoComponent::CreateBackgroundMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (renameItem, "Rename", false);
    menu.addItem (openInFileSystemItem, "Open in file system");
    // Paste is enabled only while the browser state holds a copied path.
    menu.addItem (pasteItem, "Paste", browserState->HasClipboardPath());
    menu.addItem (newFolderItem, "New folder");
    return menu;
}

void TableDemoComponent::HandleBackgroundMenuResult (int item, const juce::String& folder,
                                                     const juce::String& copiedPath)
{
    // Rename, which is never enabled, and a dismissed menu both fall through and do nothing.
    if (item == openInFileSystemItem)
        OpenInFileSystem (folder);
    else if (item == pasteItem)
        PasteInto (folder, copiedPath, column - 1, { columnReplaceMessage, columnReplaceOk });
    else if (item == newFolderItem)
        CreateNewFolder (folder, column);
}

void TableDemoComponent::PasteInto (const juce::String& folder, const juce::String& copiedPath, int relistColumn,
                                    const PasteQuestion& question)
{
    const auto copied = EntryAt (copiedPath);
    const auto target = EntryAt (folder);
    // An empty or relative path on either side ends the paste with no copy and no relisting.
    if (copied == juce::File() || target == juce::File())
        return;

    // The first try never overwrites. Any result other than targetExists, whether success or
    // failure, relists the folder at once.
    if (PresetFiles::Paste (copied, target, false) != PresetFiles::PasteResult::targetExists)
    {
        browserState->SelectFolder (folder, relistColumn);
        return;
    }

    // The engineer's OK replaces the file even when the column has gone meanwhile; only the
    // relisting needs the column, whose page owns the browser state.
    juce::Component::SafePointer<TableDemoComponent> safeColumn (this);
    PresetQuestion::AskReplace (owner, replaceTitle, question.message, question.okText,
                                [safeColumn, copied, target, folder, relistColumn]
                                {
                                    // This second paste overwrites, and its result is not checked.
                                    PresetFiles::Paste (copied, target, true);
                                    if (auto* stillThere = safeColumn.getComponent())
                                        stillThere->browserState->SelectFolder (folder, relistColumn);
                                });
}

void TableDemoComponent::CreateNewFolder (const juce::String& folder, int columnNumber)
{
    const auto made = PresetFiles::CreateUntitledFolder (EntryAt (folder));
    // An empty File back means no folder was made, so the column is only listed again.
    if (made == juce::File())
    {
        browserState->SelectFolder (folder, columnNumber - 1);
        return;
    }
    // The new folder's path and name travel with the listed folder, so refreshComponentForCell can
    // find the new row when the column is rebuilt.
    browserState->RequestRescan (made.getFullPathName(), made.getFileName(), folder, columnNumber - 1);
}

void TableDemoComponent::RenameFile (int row, const juce::String& newName)
{
    if (! juce::isPositiveAndBelow (row, paths.size()))
        return;

    const auto entry = EntryAt (paths[row]);
    if (entry == juce::File())
        return;

    // The parent is taken before renaming, while entry still names the old path.
    const auto parent = entry.getParentDirectory();
    if (PresetFiles::Rename (entry, newName))
    {
        // The arrays change only after a successful rename; for example, renaming /p/a to b sets
        // the path to "/p/" + "b" = /p/b.
        names.set (row, newName);
        paths.set (row, juce::File::addTrailingSeparator (parent.getFullPathName()) + newName);
    }

    // Until the relisting rebuilds the column the cell shows what the disk holds now.
    if (auto* cell = GetCell (row))
        cell->setRowAndColumn (row, nameColumnId);

    // The parent is listed again into this column whether or not the rename worked.
    browserState->SelectFolder (parent.getFullPathName(), column - 1);
}

void TableDemoComponent::OpenInFileSystem (const juce::String& path)
{
    const auto entry = EntryAt (path);
    if (entry != juce::File())
        PresetFiles::OpenInFileSystem (entry);
}

TableDemoComponent::EditableTextCustomComponent* TableDemoComponent::GetCell (int row)
{
    return dynamic_cast<EditableTextCustomComponent*> (table.getCellComponent (nameColumnId, row));
}
