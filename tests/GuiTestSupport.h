#pragma once

// What the GUI tests share: the message loop run until something happens, the boxes and
// menus the plug-in shows, read and answered as a user would, and X errors kept from ending
// a test process. Message thread.
#include "TestWaits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <ostream>
#include <vector>

namespace GuiTestSupport
{
using TestWaits::pump;
using TestWaits::pumpUntil;

inline juce::AlertWindow* findAlertWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return window;
    return nullptr;
}

inline juce::TextButton* findButton (juce::Component& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

inline std::vector<juce::String> buttonTextsOf (juce::Component& box)
{
    std::vector<juce::String> texts;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.push_back (button->getButtonText());
    return texts;
}

inline bool pressButton (juce::Component& box, const juce::String& text)
{
    auto* button = findButton (box, text);
    if (button == nullptr)
        return false;
    button->triggerClick();
    return true;
}

// A menu line; a separator has the id -1.
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled;

    bool operator== (const MenuItem& other) const
    {
        return id == other.id && text == other.text && enabled == other.enabled;
    }
};

inline void PrintTo (const MenuItem& item, std::ostream* out)
{
    *out << item.id << " \"" << item.text << "\"" << (item.enabled ? "" : " (disabled)");
}

inline std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.isSeparator ? -1 : item.itemID, item.text, item.isEnabled });
    }
    return items;
}

// Without a window manager some atoms do not exist, and the framework asks for window
// properties with them. It ignores X errors only in applications of its own; in a test
// process Xlib's default handler would end the process, as it would not in a host.
class ScopedXErrorsIgnored
{
public:
    ScopedXErrorsIgnored()
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY);
        if (library != nullptr)
            setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler"));
        if (setHandler != nullptr)
            previous = setHandler (&ignore);
    }

    ~ScopedXErrorsIgnored()
    {
        if (setHandler != nullptr)
            setHandler (previous);
        if (library != nullptr)
            dlclose (library);
    }

    ScopedXErrorsIgnored (const ScopedXErrorsIgnored&) = delete;
    ScopedXErrorsIgnored& operator= (const ScopedXErrorsIgnored&) = delete;

private:
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    static int ignore (void*, void*) { return 0; }

    void* library = nullptr;
    SetHandler setHandler = nullptr;
    Handler previous = nullptr;
};
}   // namespace GuiTestSupport
