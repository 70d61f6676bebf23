#pragma once

#include "PresetBrowserState.h"
#include "TableDemoComponent.h"

#include "ui/GuiScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <memory>

class GlobalData;
class ProductConstants;

// The preset page of the window: covers the whole editor in its preset view. It lists the
// preset folder as a row of folder columns (column 0 is the product's preset root; opening a
// folder listed in column c lists it in column c + 1), asks the processor to load a preset
// that is clicked, and to save the current settings under the name typed into the current
// folder. Its 10 ms timer carries out what the columns and cells request through the browser
// state, for the page's whole life. Three columns fit the page; when a deeper folder is opened
// the columns move left so that the deepest three stay in view, and a click in the leftmost
// one brings the shallower ones back. Message thread only.
class PresetMain : public juce::Component, private juce::Timer, private juce::Button::Listener
{
public:
    static constexpr int maxColumns = PresetBrowserState::maxColumns;
    static constexpr int columnsInView = 3;
    // The background picture's rectangle at GUI size 0, larger than the page.
    static constexpr int backgroundBaseWidth = 1280;
    static constexpr int backgroundBaseHeight = 800;

    PresetMain (const ProductConstants* globalSettings, GlobalData* globalData);
    ~PresetMain() override;

    void setScale (float guiSize);

    // The background picture, drawn at half opacity over the page's colours; the window's
    // picture loader decodes it, at the size the page draws it, when the page is first shown.
    // Until then, or with an empty image, the page shows its colours alone.
    void SetBackground (const juce::Image& picture);
    bool HasBackground() const noexcept { return background.isValid(); }

    // Lists the folder into column index + 1 (the root uses -1). False, and nothing listed,
    // for a column beyond the last one the page keeps or a path that is not absolute.
    bool ScanFolder (const juce::String& folder, int index);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The page's 10 ms step at once (for tests, which need not wait for the timer).
    void timerCallback() override;

    PresetBrowserState& GetBrowserState() noexcept { return *browserState; }
    TableDemoComponent* GetColumn (int index) const;
    juce::File GetRootFolder() const { return rootFolder; }
    juce::TextEditor& GetNameEditor() noexcept { return *nameEditor; }
    juce::TextButton& GetSaveButton() noexcept { return *saveButton; }
    // The deepest column in view, and the leftmost column in view.
    int GetDeepestColumn() const noexcept { return deepestColumn; }
    int GetFirstColumnInView() const noexcept { return juce::jmax (0, deepestColumn - (columnsInView - 1)); }

private:
    void buttonClicked (juce::Button* button) override;

    void BuildColumn (int t, const juce::String& folder);
    void HideColumnsAbove (int last);
    void LayOutColumns();
    void OpenSelection();
    void RebuildAfterNewFolder();
    juce::Rectangle<int> ColumnBounds (int slot) const;
    juce::Rectangle<int> ScaledRect (int x, int y, int w, int h) const;
    void PaintGlow (juce::Graphics& g) const;
    void PaintSaveFolder (juce::Graphics& g) const;
    juce::Rectangle<int> FolderFrame() const;
    juce::String FolderShownForSave() const;
    int Scaled (int v) const noexcept { return GuiScale::scaled (v, scale); }
    static float InitialScale (float stored)
    {
        return std::isfinite (stored) ? juce::jlimit (0.0f, 5.0f, stored) : 0.0f;
    }

    std::unique_ptr<PresetBrowserState> browserState;
    GlobalData* const globalData;
    const ProductConstants* const globalSettings;
    float scale = 0.0f;
    const std::array<int, columnsInView> columnX { 7, 170, 340 };
    juce::Image background;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::TextButton> saveButton;
    std::array<std::unique_ptr<TableDemoComponent>, maxColumns> columns;
    int deepestColumn = 0;
    std::array<juce::StringArray, maxColumns> columnNames, columnPaths, columnKinds;
    std::array<juce::String, maxColumns> columnTitles;
    juce::File rootFolder;
    juce::String shownFolderPath;   // the current folder the frame above the name field shows
    juce::String shownFolder;       // and its text there

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMain)
};
