#pragma once

#include "link/UpdateQuestion.h"

#include <memory>

// The update check's questions as the framework's asynchronous boxes. They keep nothing of an
// instance, so a box may outlive the one that asked.
class UpdateBoxes : public UpdateQuestion
{
public:
    static std::shared_ptr<UpdateQuestion> Create();

    void AskAboutDailyUpdate (std::function<void (bool download)> answer) override;
    void TellServerUnavailable() override;
    void TellLatestVersion() override;
    void AskAboutManualUpdate (std::function<void (bool download)> answer) override;
};
