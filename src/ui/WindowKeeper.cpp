/*
 * Holds, in one process-wide singleton, the windows that outlive the calls that open them. Free
 * windows are watched through SafePointers and either delete themselves or are deleted here, while
 * the two slots own their windows. Each window is tagged with its instance's GlobalData, so
 * CloseAllOf and CloseUnitQuestionsOf delete only that instance's windows.
 */
#include "WindowKeeper.h"

#include <algorithm>

JUCE_IMPLEMENT_SINGLETON (WindowKeeper)

WindowKeeper::~WindowKeeper()
{
    // The slots are emptied first. The kept windows are then deleted through their SafePointers;
    // one that is already gone gives null, which delete ignores.
    for (auto& slotted : slots)
        slotted.window.reset();
    for (auto& entry : kept)
        delete entry.window.getComponent();
    clearSingletonInstance();
}

void WindowKeeper::Keep (juce::Component* window, const GlobalData* owner, Kind kind)
{
    auto& windows = getInstance()->kept;
    // Entries whose windows already deleted themselves are pruned only here, each time a new
    // window is kept.
    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const Kept& k) { return k.window == nullptr; }),
                   windows.end());
    windows.push_back ({ window, owner, kind });
}

void WindowKeeper::KeepInSlot (Slot slot, std::unique_ptr<juce::Component> window, const GlobalData* owner)
{
    // The window replaced leaves the modal state as it goes, so its own answer (none) still
    // reaches the instance that waits for it.
    auto& slotted = getInstance()->slots[(size_t) slot];
    slotted.window = std::move (window);
    slotted.owner = owner;
}

juce::Component* WindowKeeper::GetInSlot (Slot slot)
{
    auto* keeper = getInstanceWithoutCreating();
    // Does not create the keeper, so asking before anything was kept, or after shutdown, gives
    // null.
    return keeper != nullptr ? keeper->slots[(size_t) slot].window.get() : nullptr;
}

void WindowKeeper::EmptySlots()
{
    if (auto* keeper = getInstanceWithoutCreating())
        for (auto& slotted : keeper->slots)
            slotted.window.reset();
}

void WindowKeeper::CloseAllOf (const GlobalData* owner)
{
    if (auto* keeper = getInstanceWithoutCreating())
    {
        keeper->EmptySlotsOf (owner);
        keeper->DeleteKept (owner, false);
    }
}

void WindowKeeper::CloseUnitQuestionsOf (const GlobalData* owner)
{
    if (auto* keeper = getInstanceWithoutCreating())
    {
        keeper->EmptySlotsOf (owner);
        keeper->DeleteKept (owner, true);
    }
}

void WindowKeeper::EmptySlotsOf (const GlobalData* owner)
{
    for (auto& slotted : slots)
        if (slotted.owner == owner)
            slotted.window.reset();
}

// Collected first: a window's end may keep another one.
void WindowKeeper::DeleteKept (const GlobalData* owner, bool unitQuestionsOnly)
{
    // The windows are held as SafePointers, so one deleted along with an earlier window reads as
    // null and is skipped.
    std::vector<juce::Component::SafePointer<juce::Component>> closing;
    for (auto& entry : kept)
        if (entry.owner == owner && (! unitQuestionsOnly || entry.kind == Kind::unitQuestion))
            closing.push_back (entry.window);

    for (auto& window : closing)
        delete window.getComponent();
}
