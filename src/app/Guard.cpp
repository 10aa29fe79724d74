#include "app/Guard.h"

#include "platform/VistrelError.h"

#include <QCoreApplication>
#include <exception>

HandlerGuard::HandlerGuard(ShowError showError) : m_showError(std::move(showError)) {}

QString HandlerGuard::CurrentErrorMessage() {
    try {
        throw;
    } catch (const VistrelError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QCoreApplication::translate("HandlerGuard", "An unexpected error occurred.");
    }
}

namespace {
// Guards running on this thread, the outermost first.
thread_local int t_depth = 0;

struct Depth {
    Depth() { ++t_depth; }
    ~Depth() { --t_depth; }
};
} // namespace

HandlerGuard::ModalLevel::ModalLevel() : m_saved(t_depth) {
    t_depth = 0;
}

HandlerGuard::ModalLevel::~ModalLevel() {
    t_depth = m_saved;
}

void HandlerGuard::EndHandler() {
    if (t_depth > 0)
        throw ProgramEnding();
}

bool HandlerGuard::attempt(const std::function<void()>& handler, QString& message) {
    const Depth depth;
    try {
        handler();
        return true;
    } catch (const ProgramEnding&) {
        if (t_depth > 1)
            throw;
        return true;
    } catch (...) {
        try {
            message = CurrentErrorMessage();
        } catch (...) {
            message.clear();
        }
        return false;
    }
}

void HandlerGuard::show(const QString& message) noexcept {
    const ModalLevel level;
    try {
        if (m_showError)
            m_showError(message);
    } catch (...) {
        // The error box itself failed; there is nowhere left to report it.
    }
}

void HandlerGuard::Run(const std::function<void()>& handler) {
    QString message;
    if (!attempt(handler, message))
        show(message);
}

void HandlerGuard::RunTick(const std::function<void()>& handler) {
    QString message;
    if (attempt(handler, message))
        return;
    if (m_tickBoxOpen)
        return;
    m_tickBoxOpen = true;
    show(message);
    m_tickBoxOpen = false;
}
