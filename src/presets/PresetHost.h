#pragma once

#include "PresetItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A vertical stack of PresetItem rows, a list of presets and folders: the rows touch, and the
// host sizes itself to them. The preset page lists with its folder columns instead, so nothing
// creates a host. Message thread only.
class PresetHost : public juce::Component
{
public:
    explicit PresetHost (const juce::String& name = {});
    ~PresetHost() override;

    // Takes the row, adds it at the bottom and lays the stack out again.
    PresetItem& AddItem (std::unique_ptr<PresetItem> item);
    int GetCount() const noexcept { return items.size(); }
    // The row with that number, or null when there is none.
    PresetItem* GetItem (int index) const noexcept { return items[index]; }

    // Stores the GUI size and lays the rows out again.
    void setScale (float guiSize);

    void resized() override;
    void paint (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress&) override { return true; }

private:
    void LayOutRows();

    juce::OwnedArray<PresetItem> items;   // declared first: the rows die after the host has let them go
    juce::String name;
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetHost)
};
