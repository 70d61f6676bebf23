/*
 * Shows the update check's four messages as asynchronous JUCE alert boxes. The two questions pass
 * the clicked button through one helper, which turns it into a bool for the caller's callback. The
 * two notices only inform and take no answer.
 */
#include "UpdateBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Result 1 is the box's first button.
juce::ModalComponentManager::Callback* answering (std::function<void (bool)> answer)
{
    // The callback moves into the lambda, so the box owns it. Cancel or dismissing the box gives
    // 0, and so false.
    return juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result) { answer (result == 1); });
}
}   // namespace

std::shared_ptr<UpdateQuestion> UpdateBoxes::Create()
{
    // Handed out as the interface, so the update check sees only UpdateQuestion's methods.
    return std::make_shared<UpdateBoxes>();
}

void UpdateBoxes::AskAboutDailyUpdate (std::function<void (bool download)> answer)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Plug-in update available",
                                        "Do you want to download the latest version of the plug-in?", "OK", "Cancel",
                                        nullptr, answering (std::move (answer)));
}

void UpdateBoxes::TellServerUnavailable()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Server is unavailable",
                                            "Please check your internet connection");
}

void UpdateBoxes::TellLatestVersion()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Perfect",
                                            "you are on the latest version");
}

void UpdateBoxes::AskAboutManualUpdate (std::function<void (bool download)> answer)
{
    // Maps the answer the same way as the daily question; only the icon, the wording and the first
    // button's text differ.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Plug-In update available",
                                        "Do you want to download the latest version of the Plug-In?", "Download",
                                        "Cancel", nullptr, answering (std::move (answer)));
}
