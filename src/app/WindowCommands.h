#pragma once

#include "core/Player.h"

#include <QString>
#include <functional>

// What the window offers the desktop's media controls: the player, which
// decides what can be done, and running a command as the window's own handler
// runs it.
class WindowCommands {
public:
    // The window's commands that the desktop can ask for.
    using Command = Player::Command;

    virtual Player& player() const = 0;
    // Chooses one of the speeds of the Movie menu as its entry's click does.
    virtual void ChooseSpeed(double rate) = 0;
    // Runs the player's command (Exit: the window's, as its menu entry does);
    // the caller runs it inside RunHandler. Open has no command here:
    // OpenNamedFile takes its road.
    virtual void RunCommand(Command command) = 0;
    // Runs work from outside the window through the window's handler guard.
    virtual void RunHandler(const std::function<void()>& handler) = 0;
    virtual void OpenNamedFile(const QString& fileName) = 0;
    // Brings the window to the front, restored if it was minimized.
    virtual void Raise() = 0;

protected:
    ~WindowCommands() = default;
};
