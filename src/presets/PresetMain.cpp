/*
 * Runs the preset page: folder columns that list the preset tree, a name field and "Save". Cells
 * and the page talk only through the browser state's flags, which a 10 ms timer polls. A selected
 * folder is scanned into the column to the right of the one pressed, and a selected file is handed
 * to the global data to load. A rescan request rebuilds a column after a new folder is made and
 * marks that folder's row for renaming. Saving builds a target path in the current folder and
 * passes it on without writing anything itself.
 */
#include "PresetMain.h"

#include "PresetFiles.h"
#include "PresetQuestion.h"

#include "core/GlobalData.h"
#include "core/ProductConstants.h"

PresetMain::PresetMain (const ProductConstants* settings, GlobalData* data)
    : browserState (std::make_unique<PresetBrowserState>()),
      globalData (data),
      globalSettings (settings),
      scale (InitialScale (data->GetGuiSize()))
{
    nameEditor = std::make_unique<juce::TextEditor> ("new text editor");
    addAndMakeVisible (*nameEditor);
    nameEditor->setMultiLine (false);
    nameEditor->setReturnKeyStartsNewLine (false);
    nameEditor->setReadOnly (false);
    nameEditor->setScrollbarsShown (false);
    nameEditor->setCaretVisible (true);
    nameEditor->setPopupMenuEnabled (false);
    nameEditor->setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    nameEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    nameEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff000000));
    nameEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    nameEditor->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00ffffff));
    nameEditor->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffff));
    nameEditor->setText ("Presetname");

    saveButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*saveButton);
    saveButton->setButtonText ("Save");
    saveButton->addListener (this);
    saveButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xb3b2b2b2));

    // An unknown documents folder gives an invalid File, whose path is empty and so not absolute;
    // ScanFolder then refuses it, and no column 0 is built.
    rootFolder = PresetFiles::RootFolder (globalSettings->GetProductName());
    const auto root = rootFolder.getFullPathName();
    browserState->SetCurrentFolder (root, 0);
    browserState->ClearEntries();
    // Index -1 makes the root fill column 0.
    if (ScanFolder (root, -1))
        BuildColumn (0, root);

    startTimer (10);
}

PresetMain::~PresetMain()
{
    // The timer stops first so that no poll runs while the page is being torn down.
    stopTimer();
    saveButton->removeListener (this);
}

void PresetMain::setScale (float guiSize)
{
    scale = guiSize;
    resized();
}

void PresetMain::SetBackground (const juce::Image& picture)
{
    background = picture;
    repaint();
}

TableDemoComponent* PresetMain::GetColumn (int index) const
{
    return juce::isPositiveAndBelow (index, maxColumns) ? columns[(size_t) index].get() : nullptr;
}

//==============================================================================
bool PresetMain::ScanFolder (const juce::String& folder, int index)
{
    // A folder chosen in column n is listed in column n + 1. Index 0 gives column 1, and index 98
    // gives 99, which is refused.
    const int c = index + 1;
    if (! juce::isPositiveAndBelow (c, maxColumns) || ! juce::File::isAbsolutePath (folder))
        return false;

    const juce::File directory (folder);
    browserState->SetCurrentFolder (folder, c);
    // A folder with no name of its own, such as a file-system root, is titled with its full path.
    columnTitles[(size_t) c] = directory.getFileName().isNotEmpty() ? directory.getFileName() : folder;

    browserState->ClearEntries();
    const auto listing = PresetFiles::ListFolder (directory);
    // The column keeps its own complete lists, unlike the state's capped entries.
    columnNames[(size_t) c] = listing.names;
    columnPaths[(size_t) c] = listing.paths;
    columnKinds[(size_t) c] = listing.kinds;

    for (int row = 0; row < listing.size(); ++row)
        browserState->AddEntry (listing.kinds[row] == "true", listing.names[row], listing.paths[row], c);

    // The first entry tells which column the scan filled, also when it found nothing.
    if (listing.size() == 0)
        browserState->AddEntry (false, {}, {}, c);

    return true;
}

void PresetMain::BuildColumn (int t, const juce::String& folder)
{
    const auto i = (size_t) t;
    auto column = std::make_unique<TableDemoComponent> (folder, columnNames[i], columnPaths[i], columnTitles[i],
                                                        columnKinds[i], t, scale, browserState.get(), globalData);
    addAndMakeVisible (*column);
    // Assigning destroys any column already built at this index.
    columns[i] = std::move (column);
    // The rebuilt column's row numbers mean new entries, so its old marks must not survive.
    browserState->ClearRowMarks (t);
    // Rebuilding a shallower column makes it the deepest, which drops deeper columns from view.
    deepestColumn = t;
    HideColumnsAbove (t);
    LayOutColumns();
}

void PresetMain::HideColumnsAbove (int last)
{
    // Column 0 is never hidden here, even when last is -1.
    for (int i = juce::jmax (1, last + 1); i < maxColumns; ++i)
        if (auto* column = columns[(size_t) i].get())
            column->setVisible (false);
}

// The deepest three columns are in view; the ones to their left wait, hidden, until the
// engineer goes back up.
void PresetMain::LayOutColumns()
{
    const int first = GetFirstColumnInView();
    for (int i = 0; i < maxColumns; ++i)
    {
        auto* column = columns[(size_t) i].get();
        if (column == nullptr)
            continue;

        const bool inView = i >= first && i <= deepestColumn;
        column->setVisible (inView);
        if (inView)
            column->setBounds (ColumnBounds (i - first));
    }
}

juce::Rectangle<int> PresetMain::ColumnBounds (int slot) const
{
    // Columns run the editor's height less 10 base pixels.
    const int height = globalSettings->GetEditorHeight() - 10;
    return { Scaled (columnX[(size_t) slot]), Scaled (5), Scaled (150), Scaled (height) };
}

//==============================================================================
void PresetMain::timerCallback()
{
    if (browserState->TestColumnsChanged())
    {
        // jlimit clamps the visible count into 0 to deepestColumn: with a deepest of 4, a count of
        // 2 gives 2 and a count of 7 keeps 4.
        deepestColumn = juce::jlimit (0, deepestColumn, browserState->GetVisibleColumns());
        HideColumnsAbove (deepestColumn);
        LayOutColumns();
    }

    if (browserState->TestSelectionChanged())
        OpenSelection();

    if (globalData->GetPresetListChanged())
    {
        globalData->SetPresetListChanged (false);
        // Selecting the current folder as if pressed in the column to its left rescans it into the
        // column that already shows it. With current column 2, index 1 gives column 2 again.
        browserState->SelectFolder (browserState->GetRootPath(), browserState->GetCurrentColumn() - 1);
    }

    if (browserState->TestRescanRequest())
        RebuildAfterNewFolder();

    // Only a new current folder is worth the file-name work of its text.
    if (browserState->GetRootPath() != shownFolderPath)
    {
        shownFolderPath = browserState->GetRootPath();
        // Only the frame holding the folder text is repainted.
        shownFolder = FolderShownForSave();
        repaint (FolderFrame());
    }
}

void PresetMain::OpenSelection()
{
    const auto path = browserState->GetSelectedPath();

    if (browserState->TestOpenFolder())
    {
        // A suppressed rescan consumes both flags and lists nothing.
        if (browserState->TestSuppressRescan())
            return;

        // The first entry carries the column the scan filled, which is the selected column + 1.
        if (ScanFolder (path, browserState->GetSelectedColumn()))
            BuildColumn (browserState->GetEntry().column, path);

        return;
    }

    // A cleared selection names no file: nothing to load.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    globalData->SetPresetToLoad (path);
    // The name field takes the loaded file's name, so "Save" overwrites it unless it is edited.
    nameEditor->setText (juce::File (path).getFileName(), true);
}

// Lists the folder that got a new folder again, selects the new folder's row and marks it so
// that its cell opens its editor: the engineer names the folder at once.
void PresetMain::RebuildAfterNewFolder()
{
    const auto folder = browserState->GetRescanFolder();
    if (! ScanFolder (folder, browserState->GetRescanColumn()))
        return;

    const int t = browserState->GetEntry().column;
    BuildColumn (t, folder);

    // The row is found by exact name. The name is cleared before the check, so even a miss leaves
    // nothing to mark on a later rebuild.
    const int row = columnNames[(size_t) t].indexOf (browserState->GetNewFolderName());
    browserState->ClearNewFolderName();
    if (row < 0)
        return;

    browserState->SetNewFolderRow (row);
    // Selecting the row makes it the current one in the rebuilt column.
    columns[(size_t) t]->GetTable().selectRow (row);

    // The selection just made would open the new, empty folder: it is dropped at once, so no
    // flag is left waiting for a selection that may never come.
    if (browserState->TestSelectionChanged())
        browserState->TestOpenFolder();

    // The cell showing this row consumes the mark from its timer and opens its editor.
    browserState->SetRowMark (t, row);
}

//==============================================================================
void PresetMain::buttonClicked (juce::Button* button)
{
    if (button != saveButton.get())
        return;

    const auto typed = nameEditor->getText();
    const auto folder = browserState->GetRootPath();
    // Typing "Lead" in a folder gives Lead.fxb there, and "Lead.fxb" stays as typed. A current
    // folder that is not absolute gives an invalid File and the same warning as a bad name.
    const auto target =
        juce::File::isAbsolutePath (folder) ? PresetFiles::SaveTarget (juce::File (folder), typed) : juce::File();
    if (target == juce::File())
    {
        PresetQuestion::TellInvalidName (globalData, typed);
        return;
    }

    // Only the path is handed over; the write itself happens elsewhere.
    globalData->SetPresetToSave (target.getFullPathName());
}

//==============================================================================
void PresetMain::paint (juce::Graphics& g)
{
    // Layers are drawn back to front: the base, three column bands fading left to right, the glow,
    // then the half-transparent background picture, the frame and the text.
    g.fillAll (juce::Colour (0xff07305c));

    g.setColour (juce::Colour (0x29ffffff));
    g.fillRect (ScaledRect (-4, -4, 166, 284));
    g.setColour (juce::Colour (0x16ffffff));
    g.fillRect (ScaledRect (163, -4, 166, 284));
    g.setColour (juce::Colour (0x0fffffff));
    g.fillRect (ScaledRect (330, -4, 166, 284));

    PaintGlow (g);

    g.setColour (juce::Colours::black);
    if (background.isValid())
    {
        g.setOpacity (0.5f);
        // setOpacity draws the picture at half strength, and the opacity is reset so that later
        // drawing is solid.
        g.drawImage (background, ScaledRect (-4, -4, backgroundBaseWidth, backgroundBaseHeight).toFloat(),
                     juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
    }

    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (FolderFrame().toFloat(), 5.0f, 2.0f);
    PaintSaveFolder (g);

    // The name field has neither background nor outline: a faint rule shows where to type.
    const auto field = nameEditor->getBounds();
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillRect (field.getX(), field.getBottom(), field.getWidth(), 1);
}

// Where "Save" writes, relative to the preset root, in the frame above the name field.
void PresetMain::PaintSaveFolder (juce::Graphics& g) const
{
    if (shownFolder.isEmpty())
        return;

    // Text grows with the GUI size: 11 at scale 0, 22 at scale 1.
    g.setFont (juce::Font (11.0f * (1.0f + scale)));
    g.drawText (shownFolder, FolderFrame().reduced (Scaled (5), 0), juce::Justification::centred, true);
}

juce::Rectangle<int> PresetMain::FolderFrame() const
{
    return ScaledRect (641, 100, 150, 15);
}

juce::String PresetMain::FolderShownForSave() const
{
    const auto current = browserState->GetRootPath();
    // Without an absolute current folder or a known root, no folder text is shown.
    if (! juce::File::isAbsolutePath (current) || rootFolder == juce::File())
        return {};

    const juce::File folder (current);
    if (folder == rootFolder)
        return juce::String (globalSettings->GetProductName());

    // With a root of Presets/Synth, Presets/Synth/Bass/Soft shows as Bass/Soft, and a folder
    // outside the root shows its own name only.
    return folder.isAChildOf (rootFolder) ? folder.getRelativePathFrom (rootFolder) : folder.getFileName();
}

void PresetMain::PaintGlow (juce::Graphics& g) const
{
    const auto area = ScaledRect (552, -4, 251, 282);
    const float x = (float) area.getX(), y = (float) area.getY(), grow = 1.0f + scale;
    const juce::Colour centre (0xec00cdff), edge (0x00ffffff);
    // The radial gradient is centred near the area's lower right, at (240, 220), and fades out by
    // the distance to (120, 76), both scaled by 1 + scale.
    g.setGradientFill (juce::ColourGradient (centre, x + 240.0f * grow, y + 220.0f * grow, edge, x + 120.0f * grow,
                                             y + 76.0f * grow, true));
    g.fillRect (area);
}

void PresetMain::resized()
{
    const int height = globalSettings->GetEditorHeight();
    // The field and button sit 45 and 25 base pixels above the editor's bottom, so they follow its
    // height.
    nameEditor->setBounds (ScaledRect (641, height - 45, 152, 15));
    saveButton->setBounds (ScaledRect (641, height - 25, 152, 15));
    // The font is applied again on each resize, because text already in the field keeps its old
    // font otherwise.
    nameEditor->applyFontToAllText (juce::Font (12.0f * (1.0f + scale)));
    LayOutColumns();
}

juce::Rectangle<int> PresetMain::ScaledRect (int x, int y, int w, int h) const
{
    return { Scaled (x), Scaled (y), Scaled (w), Scaled (h) };
}
