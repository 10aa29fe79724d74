#pragma once

#include <QString>
#include <functional>

class Player;

// What the window offers the desktop's media controls: the player, which of
// its commands the window offers now (as its menu entries show), and running
// a command as the window's own handler runs it. The window stays the one
// source of what is enabled.
class WindowCommands {
public:
    // The window's commands that the desktop can ask for.
    enum class Command { Open, Exit, Play, Pause, Stop, Forward, Rewind, CueForward, CueReview };

    virtual Player& player() const = 0;
    // Whether the command's menu entry is enabled now.
    virtual bool CommandEnabled(Command command) const = 0;
    // The speeds of the Movie menu: whether they can be chosen now, the one
    // checked (1 when none is), and choosing one as its entry's click does.
    virtual bool SpeedsEnabled() const = 0;
    virtual double CheckedSpeed() const = 0;
    virtual void ChooseSpeed(double rate) = 0;
    // Runs the handler of the command's button (Exit: its menu entry), as a
    // click does; the caller runs it inside RunHandler. Open has no handler
    // here: OpenNamedFile takes its road.
    virtual void RunCommand(Command command) = 0;
    // Runs work from outside the window through the window's handler guard.
    virtual void RunHandler(const std::function<void()>& handler) = 0;
    virtual void OpenNamedFile(const QString& fileName) = 0;
    // Brings the window to the front, restored if it was minimized.
    virtual void Raise() = 0;

protected:
    ~WindowCommands() = default;
};
