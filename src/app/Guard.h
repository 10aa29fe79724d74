#pragma once

#include <QString>
#include <functional>

// The one guard around every handler that the event loop runs. An exception
// thrown inside a handler ends that handler only: its message goes to the
// error box and the program goes on. Qt never sees the exception.
class HandlerGuard {
public:
    using ShowError = std::function<void(const QString& message)>;

    explicit HandlerGuard(ShowError showError);

    // Runs an event's handler.
    void Run(const std::function<void()>& handler) noexcept;
    // Runs a timer tick's handler. While the box of a failed tick is open,
    // the errors of further ticks are dropped, so boxes never pile up.
    void RunTick(const std::function<void()>& handler) noexcept;

    // The text shown for the exception being handled (call inside catch).
    static QString CurrentErrorMessage();

private:
    // Runs handler; on failure returns false and sets message.
    static bool attempt(const std::function<void()>& handler, QString& message) noexcept;
    void show(const QString& message) noexcept;

    ShowError m_showError;
    bool m_tickBoxOpen = false;
};
