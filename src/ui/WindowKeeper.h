#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class GlobalData;

// The windows of an instance that live on their own (the one-unit question, the preferences,
// the about window, the preset page's questions), shared by every instance of the process. A
// window belongs to the instance that opened it, not to the plug-in window: it stays until it
// deletes itself, or until its instance closes, or until JUCE shuts down, while the code is
// still loaded. Message thread only.
class WindowKeeper : private juce::DeletedAtShutdown
{
public:
    static void Keep (juce::Component* window, const GlobalData* owner);

    // Closes every window kept for this instance: called as the instance closes.
    static void CloseAllOf (const GlobalData* owner);

    ~WindowKeeper() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (WindowKeeper)

private:
    WindowKeeper() = default;

    struct Kept
    {
        juce::Component::SafePointer<juce::Component> window;
        const GlobalData* owner = nullptr;
    };

    std::vector<Kept> kept;
};
