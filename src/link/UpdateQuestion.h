#pragma once

#include <functional>

// What the update check tells the user and asks, handed to it by the floor that owns the
// windows, so that the wire floor opens none. Called on the message thread only; each call
// shows its box and returns at once, and an answer arrives later on the message thread (the
// host's message loop goes on meanwhile). A box closed without a button answers false.
class UpdateQuestion
{
public:
    virtual ~UpdateQuestion() = default;

    // The automatic check found a newer plug-in: answer (true) for "OK".
    virtual void AskAboutDailyUpdate (std::function<void (bool download)> answer) = 0;

    // The manual check's outcomes: no usable reply, the latest version, or a newer plug-in,
    // where answer (true) stands for "Download".
    virtual void TellServerUnavailable() = 0;
    virtual void TellLatestVersion() = 0;
    virtual void AskAboutManualUpdate (std::function<void (bool download)> answer) = 0;
};
