#pragma once

// What the update check's tests share: the boxes it shows, read and answered on the message
// thread, and a launcher that records what would have been opened.
#include "GuiTestSupport.h"
#include "platform/ProgramLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace UpdateCheckSupport
{
using GuiTestSupport::findAlertWindow;
using GuiTestSupport::pump;
using GuiTestSupport::pumpUntil;
using GuiTestSupport::ScopedXErrorsIgnored;

inline std::vector<std::string> buttonTexts (juce::Component& window)
{
    std::vector<std::string> texts;
    for (const auto& text : GuiTestSupport::buttonTextsOf (window))
        texts.push_back (text.toStdString());
    return texts;
}

inline bool click (juce::Component& window, const juce::String& buttonText)
{
    return GuiTestSupport::pressButton (window, buttonText);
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

// Takes the launcher's place while it lives and keeps every target it was given.
class RecordingLauncher
{
public:
    RecordingLauncher()
    {
        ProgramLauncher::SetLauncher (
            [opened = opened] (const std::string& target)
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

    // The targets given since the last call.
    std::vector<std::string> taken()
    {
        const std::lock_guard<std::mutex> lock (opened->lock);
        return std::exchange (opened->targets, {});
    }

private:
    struct Opened
    {
        std::mutex lock;
        std::vector<std::string> targets;
    };
    std::shared_ptr<Opened> opened = std::make_shared<Opened>();
};
}   // namespace UpdateCheckSupport
