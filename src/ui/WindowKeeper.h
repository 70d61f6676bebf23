#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class GlobalData;

// The windows of an instance that live on their own (the one-unit question, the preferences,
// the about window, the preset page's questions, the unit choosers), shared by every instance
// of the process. A window belongs to the instance that opened it, not to the plug-in window:
// it stays until it deletes itself, or until its instance closes, or until JUCE shuts down,
// while the code is still loaded. Message thread only.
class WindowKeeper : private juce::DeletedAtShutdown
{
public:
    // Whether a kept window asks about other units than the instance's own: those close
    // without an answer once the instance has linked its own unit.
    enum class Kind
    {
        own,
        unitQuestion
    };

    // The slots of the unit choosers. A slot holds one window for all instances: a chooser
    // opened by one instance replaces the one of the same kind that another one still shows.
    // A slotted window is always a unit question.
    enum class Slot
    {
        deviceChoice,   // the unit choice and the occupied units
        otherDevices    // the units with another serial number
    };

    static void Keep (juce::Component* window, const GlobalData* owner, Kind kind = Kind::own);

    // Puts the window into its slot, deleting the one held before, answered or not. The slot
    // keeps an answered window until the next one comes or its instance closes.
    static void KeepInSlot (Slot slot, std::unique_ptr<juce::Component> window, const GlobalData* owner);
    // The window a slot holds now, or null.
    static juce::Component* GetInSlot (Slot slot);
    // Deletes the windows of every slot: for the owner of their look, before it goes.
    static void EmptySlots();

    // Closes every window kept for this instance: called as the instance closes.
    static void CloseAllOf (const GlobalData* owner);
    // Closes the unit questions of this instance, slotted or kept, without an answer.
    static void CloseUnitQuestionsOf (const GlobalData* owner);

    ~WindowKeeper() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (WindowKeeper)

private:
    WindowKeeper() = default;

    struct Kept
    {
        juce::Component::SafePointer<juce::Component> window;
        const GlobalData* owner = nullptr;
        Kind kind = Kind::own;
    };

    struct Slotted
    {
        std::unique_ptr<juce::Component> window;
        const GlobalData* owner = nullptr;
    };

    void EmptySlotsOf (const GlobalData* owner);
    void DeleteKept (const GlobalData* owner, bool unitQuestionsOnly);

    std::vector<Kept> kept;
    std::array<Slotted, 2> slots;
};
