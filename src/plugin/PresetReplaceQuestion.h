#pragma once

#include <functional>
#include <memory>

// Asks the user whether an existing preset file may be replaced. The answer arrives later,
// on the message thread; the host's message loop goes on meanwhile.
class PresetReplaceQuestion
{
public:
    virtual ~PresetReplaceQuestion() = default;

    // Calls answer (true) for "Ok", answer (false) for "Cancel" or a closed box.
    virtual void ask (std::function<void (bool replace)> answer) = 0;

    // The framework's asynchronous OK/Cancel box.
    static std::unique_ptr<PresetReplaceQuestion> createAlertWindow();
};
