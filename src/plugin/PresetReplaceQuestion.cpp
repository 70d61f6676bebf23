/*
 * Answers the replace question with the framework's asynchronous OK/Cancel box. The callback
 * object owns the answer function and calls it once the box finishes, giving true only for the
 * first button.
 */
#include "PresetReplaceQuestion.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The modal callback of the box: result 1 is the first button, "Ok".
struct SafeCustomPreset_Callback : public juce::ModalComponentManager::Callback
{
    explicit SafeCustomPreset_Callback (std::function<void (bool)> answerToGive) : answer (std::move (answerToGive)) {}

    // Any other result, such as Cancel or a box closed without a button, gives false.
    void modalStateFinished (int result) override { answer (result == 1); }

    std::function<void (bool)> answer;
};

class AlertWindowQuestion : public PresetReplaceQuestion
{
public:
    void ask (std::function<void (bool)> answer) override
    {
        // The answer function is moved into a newly allocated callback handed to the box. No
        // component is associated with the box.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Preset already exists",
                                            "This Preset already exists. Do you want to replace it?", "Ok", "Cancel",
                                            nullptr, new SafeCustomPreset_Callback (std::move (answer)));
    }
};
}   // namespace

std::unique_ptr<PresetReplaceQuestion> PresetReplaceQuestion::createAlertWindow()
{
    return std::make_unique<AlertWindowQuestion>();
}
