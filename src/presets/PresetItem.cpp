/*
 * Draws one row of a preset or folder list and turns a press into a request in the shared browser
 * state. mouseDown raises the selection flags and records the row as its list's selected one. The
 * timer reads that record back, so a row pressed elsewhere in the same list loses its selected
 * look on the next tick.
 */
#include "PresetItem.h"

#include "PresetBrowserState.h"
#include "core/Artwork.h"
#include "ui/GuiScale.h"

PresetItem::PresetItem (PresetBrowserState& state, const juce::String& rowText, const juce::String& rowPath,
                        bool rowIsFolder, int listColumn, int rowIndex)
    : text (rowText),
      column (listColumn),
      path (rowPath),
      browserState (state),
      isFolder (rowIsFolder),
      index (rowIndex)
{
    if (isFolder)
        folderIcon = Artwork::loadShared (Artwork::Id::folderIcon);
}

PresetItem::~PresetItem()
{
    // The timer is stopped before the row's members are destroyed, so no callback reaches a row
    // that is going away.
    stopTimer();
}

int PresetItem::Scaled (int base) const noexcept
{
    return GuiScale::scaled (base, scale);
}

void PresetItem::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
}

void PresetItem::mouseExit (const juce::MouseEvent&)
{
    hover = false;
}

// The list remembers its selected row, so a second press on it neither reloads the preset
// nor lists the folder again.
void PresetItem::mouseDown (const juce::MouseEvent&)
{
    selected = true;

    // For a column outside 0 to 2, GetSelectedRow gives -1, so every press there selects again.
    if (browserState.GetSelectedRow (column) == index)
        return;

    if (isFolder)
        browserState.SelectFolder (path, column);
    else
        browserState.SelectFile (path);

    browserState.SetSelectedRow (column, index);
}

void PresetItem::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x54000000));
    // A dark strip sits behind the text, offset by the scaled 10 pixels.
    g.fillRect (Scaled (10), 0, Scaled (120), Scaled (15));

    if (isFolder && folderIcon.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (folderIcon, { ScaledF (15.0f), ScaledF (1.5f), ScaledF (12.0f), ScaledF (12.0f) },
                     juce::RectanglePlacement::stretchToFit);
    }

    g.setColour (juce::Colours::white);
    juce::Font font ("Arial", 14.0f + scale, juce::Font::plain);
    font.setTypefaceStyle ("Regular");
    g.setFont (font);
    // Folder text starts further right to leave room for the 12-pixel icon drawn at 15.
    const int textX = Scaled (isFolder ? 32 : 15);
    // jmax keeps the width from going negative when the row is narrower than the text's start.
    g.drawText (text, textX, 0, juce::jmax (0, getWidth() - textX), getHeight(), juce::Justification::centredLeft,
                true);
}

void PresetItem::timerCallback()
{
    // Hover only sets a flag, and the repaint comes from this tick.
    if (hover)
        repaint();

    selected = browserState.GetSelectedRow (column) == index;
}
