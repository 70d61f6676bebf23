#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetBrowserState;

// One clickable row of a PresetHost: a preset file or a folder of one of the three lists. A
// press selects it and asks the page, through the browser state, to load the file or to open
// the folder; pressing the row that is already selected in its list does nothing more. The
// preset page lists with its folder columns instead, so nothing creates these rows and their
// timer is never started. Message thread only.
class PresetItem : public juce::Component, private juce::Timer
{
public:
    PresetItem (PresetBrowserState& browserState, const juce::String& text, const juce::String& path, bool isFolder,
                int column, int index);
    ~PresetItem() override;

    void setScale (float guiSize) { scale = guiSize; }
    void setSelected (bool shouldBeSelected) { selected = shouldBeSelected; }
    bool isSelected() const noexcept { return selected; }
    bool isHovered() const noexcept { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress&) override { return true; }

    // Repaints while hovered and follows the list's selection (made public for tests).
    void timerCallback() override;

private:
    int Scaled (int base) const noexcept;
    float ScaledF (float base) const noexcept { return base * scale + base; }

    const juce::String text;
    bool selected = false;
    const int column;   // the list the row belongs to, 0 to 2
    const juce::String path;
    PresetBrowserState& browserState;
    bool hover = false;
    const bool isFolder;
    float scale = 0.0f;
    const int index;          // the row's number in its list
    juce::Image folderIcon;   // shared pixels: never drawn into

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
};
