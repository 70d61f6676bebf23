#pragma once

// What the update check's tests share: the boxes it shows, read and answered on the message
// thread, and a launcher that records what would have been opened.
#include "platform/ProgramLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace UpdateCheckSupport
{
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

template <typename Condition>
bool pumpUntil (Condition condition, int limitMs = 3000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        pump (10);
    }
    return true;
}

inline juce::AlertWindow* findAlertWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return window;
    return nullptr;
}

inline std::vector<std::string> buttonTexts (juce::Component& window)
{
    std::vector<std::string> texts;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.push_back (button->getButtonText().toStdString());
    return texts;
}

inline bool click (juce::Component& window, const juce::String& buttonText)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == buttonText)
        {
            button->triggerClick();
            return true;
        }
    return false;
}

// Clicks the button and waits until the box has gone and its callback has run.
inline bool answer (juce::AlertWindow& window, const juce::String& buttonText)
{
    return click (window, buttonText) && pumpUntil ([] { return findAlertWindow() == nullptr; });
}

// Closes whatever box a failed test left open.
inline void closeAllBoxes()
{
    while (auto* window = findAlertWindow())
    {
        window->exitModalState (0);
        pump (20);
    }
}

// Without a window manager some atoms do not exist and the framework asks for window
// properties with them; Xlib's default handler would end this test process (not a host).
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

// Takes the launcher's place while it lives and keeps every target it was given.
class RecordingLauncher
{
public:
    RecordingLauncher()
    {
        ProgramLauncher::SetLauncher ([opened = opened] (const std::string& target)
        {
            const std::lock_guard<std::mutex> lock (opened->lock);
            opened->targets.push_back (target);
            return true;
        });
    }

    ~RecordingLauncher() { ProgramLauncher::SetLauncher (nullptr); }

    RecordingLauncher (const RecordingLauncher&) = delete;
    RecordingLauncher& operator= (const RecordingLauncher&) = delete;

    std::vector<std::string> targets() const
    {
        const std::lock_guard<std::mutex> lock (opened->lock);
        return opened->targets;
    }

private:
    struct Opened
    {
        std::mutex lock;
        std::vector<std::string> targets;
    };
    std::shared_ptr<Opened> opened = std::make_shared<Opened>();
};
} // namespace UpdateCheckSupport
