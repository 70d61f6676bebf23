#include "PresetHost.h"

#include "ui/GuiScale.h"

PresetHost::PresetHost (const juce::String& hostName) : name (hostName)
{
}

PresetHost::~PresetHost()
{
    removeAllChildren();
}

PresetItem& PresetHost::AddItem (std::unique_ptr<PresetItem> item)
{
    jassert (item != nullptr);
    auto* added = items.add (item.release());
    addAndMakeVisible (added);
    LayOutRows();
    return *added;
}

void PresetHost::setScale (float guiSize)
{
    scale = guiSize;
    LayOutRows();
}

void PresetHost::resized()
{
    LayOutRows();
}

// Each step is truncated on its own, so the rows land on whole pixels without gaps.
void PresetHost::LayOutRows()
{
    const float rowGap = 2.0f * scale + 2.0f;
    const float rowHeight = 15.0f * scale + 15.0f;
    int y = 0;

    for (auto* item : items)
    {
        item->setScale (scale);
        item->setBounds (GuiScale::scaled (5, scale), y, GuiScale::scaled (122, scale), GuiScale::scaled (17, scale));
        y = (int) ((float) y + rowGap + rowHeight);
    }

    const auto count = (float) items.size();
    // setSize calls resized again only when the size changes, and the second pass changes
    // nothing, so this settles at once.
    setSize (GuiScale::scaled (130, scale), (int) (rowGap * count + rowHeight * count));
}
