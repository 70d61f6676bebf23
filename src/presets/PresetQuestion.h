#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GlobalData;

// The preset browser's message boxes. A box belongs to the instance whose page opened it: it
// stays open when the window closes (its answer still counts), closes with the instance, and
// is answered through a callback that holds only values captured when it opened. Message
// thread only.
struct PresetQuestion
{
    // A box without icon with the buttons okText (also Return) and "Cancel" (also Escape);
    // onOk runs only when the first button is pressed.
    static void AskReplace (const GlobalData* owner, const juce::String& title, const juce::String& message,
                            const juce::String& okText, std::function<void()> onOk);

    // Tells the engineer that a typed name cannot be used; nothing was written.
    static void TellInvalidName (const GlobalData* owner, const juce::String& name);

    // The box this process shows now with the given title, or null (for tests).
    static juce::AlertWindow* FindOpen (const juce::String& title);
};
