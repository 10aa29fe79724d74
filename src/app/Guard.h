#pragma once

#include <QString>
#include <functional>
#include <memory>

class QFontMetrics;
class QMessageBox;
class QWidget;

// Ends the handler under way, quietly: thrown once a fatal error has been
// reported and the program asked to end. Not a std::exception, so no handler
// that catches errors to report them stops it on its way to the guard.
class ProgramEnding {};

// The one guard around every handler that the event loop runs. An exception
// thrown inside a handler ends that handler only: its message goes to the
// error box and the program goes on. Qt never sees the exception.
//
// A handler may run inside another one (an engine's event raised while a
// handler calls it). ProgramEnding then ends the outermost handler: the inner
// guard passes it on, the outer one takes it. Nothing else leaves a guard.
class HandlerGuard {
public:
    using ShowError = std::function<void(const QString& message)>;

    explicit HandlerGuard(ShowError showError);

    // Runs an event's handler.
    void Run(const std::function<void()>& handler);
    // Runs a timer tick's handler. While the box of a failed tick is open,
    // the errors of further ticks are dropped, so boxes never pile up.
    void RunTick(const std::function<void()>& handler);

    // Called after a fatal error has been reported: ends the handler under
    // way by throwing ProgramEnding when one runs inside this guard; outside
    // it (a direct call) it returns.
    void EndHandler() const;

    // For the life of the object, the guard's handlers start afresh as
    // outermost ones: kept around a modal box, whose own event loop runs
    // handlers that are not called by the one that shows the box.
    class ModalLevel {
    public:
        explicit ModalLevel(HandlerGuard& guard);
        ~ModalLevel();
        ModalLevel(const ModalLevel&) = delete;
        ModalLevel& operator=(const ModalLevel&) = delete;

    private:
        HandlerGuard& m_guard;
        int m_saved;
    };

    // The text shown for the exception being handled (call inside catch).
    static QString CurrentErrorMessage();

private:
    // Runs handler; on failure returns false and sets message. A program
    // ending counts as success; inside another guard it is passed on.
    bool attempt(const std::function<void()>& handler, QString& message);
    void show(const QString& message) noexcept;

    ShowError m_showError;
    // Handlers of this guard under way, one inside the other (the program's
    // logic runs on the UI thread only).
    int m_depth = 0;
    bool m_tickBoxOpen = false;
};

// The application's standard error box: an error icon, the message, one OK
// button, made to fit the screen: a line too long for it (a long file name)
// loses its middle, and a message of too many lines its middle lines. The
// whole message goes to the log.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& title,
                                          const QString& message);
// Shows that box and waits until the user closes it.
void ExecErrorBox(QWidget* parent, const QString& title, const QString& message);
// The message as the box shows it: no word wider than `width` pixels, no
// line wider than a few times that, at most `maxLines` lines.
QString FitMessage(const QString& message, const QFontMetrics& metrics, int width, int maxLines);
