#include "WindowKeeper.h"

#include <algorithm>

JUCE_IMPLEMENT_SINGLETON (WindowKeeper)

WindowKeeper::~WindowKeeper()
{
    for (auto& entry : kept)
        delete entry.window.getComponent();
    clearSingletonInstance();
}

void WindowKeeper::Keep (juce::Component* window, const GlobalData* owner)
{
    auto& windows = getInstance()->kept;
    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const Kept& k) { return k.window == nullptr; }), windows.end());
    windows.push_back ({ window, owner });
}

void WindowKeeper::CloseAllOf (const GlobalData* owner)
{
    if (auto* keeper = getInstanceWithoutCreating())
        for (auto& entry : keeper->kept)
            if (entry.owner == owner)
                delete entry.window.getComponent();
}
