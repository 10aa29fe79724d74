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

bool HandlerGuard::attempt(const std::function<void()>& handler, QString& message) noexcept {
    try {
        handler();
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
    try {
        if (m_showError)
            m_showError(message);
    } catch (...) {
        // The error box itself failed; there is nowhere left to report it.
    }
}

void HandlerGuard::Run(const std::function<void()>& handler) noexcept {
    QString message;
    if (!attempt(handler, message))
        show(message);
}

void HandlerGuard::RunTick(const std::function<void()>& handler) noexcept {
    QString message;
    if (attempt(handler, message))
        return;
    if (m_tickBoxOpen)
        return;
    m_tickBoxOpen = true;
    show(message);
    m_tickBoxOpen = false;
}
