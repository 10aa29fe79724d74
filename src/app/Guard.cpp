#include "app/Guard.h"

#include "platform/VistrelError.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcApp, "vistrel.app")

// A line of a message wraps over at most this many lines of the box.
constexpr int MaxWrappedLines = 4;
// The box's text is at most this wide (QMessageBox wraps at about half the
// screen, 500 pixels at most), and its lines take at most this part of the
// screen's height.
constexpr int MaxTextWidth = 500;
constexpr double TextHeightShare = 0.6;
} // namespace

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
// Counts a handler in for as long as it runs.
struct Depth {
    explicit Depth(int& depth) : m_depth(depth) { ++m_depth; }
    ~Depth() { --m_depth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
    int& m_depth;
};
} // namespace

HandlerGuard::ModalLevel::ModalLevel(HandlerGuard& guard) : m_guard(guard), m_saved(guard.m_depth) {
    m_guard.m_depth = 0;
}

HandlerGuard::ModalLevel::~ModalLevel() {
    m_guard.m_depth = m_saved;
}

void HandlerGuard::EndHandler() const {
    if (m_depth > 0)
        throw ProgramEnding();
}

bool HandlerGuard::attempt(const std::function<void()>& handler, QString& message) {
    const Depth depth(m_depth);
    try {
        handler();
        return true;
    } catch (const ProgramEnding&) {
        if (m_depth > 1)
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
    const ModalLevel level(*this);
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

QString FitMessage(const QString& message, const QFontMetrics& metrics, int width, int maxLines) {
    width = std::max(width, 1);
    maxLines = std::max(maxLines, 3);
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (metrics.horizontalAdvance(line) <= width)
            continue;
        // A word that cannot wrap, such as a file name, keeps its ends.
        QStringList words = line.split(QLatin1Char(' '));
        for (QString& word : words) {
            if (metrics.horizontalAdvance(word) > width)
                word = metrics.elidedText(word, Qt::ElideMiddle, width);
        }
        line = words.join(QLatin1Char(' '));
        if (metrics.horizontalAdvance(line) > width * MaxWrappedLines)
            line = metrics.elidedText(line, Qt::ElideMiddle, width * MaxWrappedLines);
    }
    // Each line may wrap (at most MaxWrappedLines times, as above).
    const auto height = [&](const QString& line) {
        return 1 + metrics.horizontalAdvance(line) / width;
    };
    int used = 0;
    for (const QString& line : std::as_const(lines))
        used += height(line);
    if (used > maxLines) {
        // The first and the last lines stay, around an ellipsis.
        int front = 0;
        qsizetype back = lines.size();
        used = 1;
        while (front < back && used + height(lines[front]) <= 1 + (maxLines - 1) / 2)
            used += height(lines[front++]);
        while (back > front && used + height(lines[back - 1]) <= maxLines)
            used += height(lines[--back]);
        lines = lines.mid(0, front) + QStringList{QStringLiteral("\u2026")} + lines.mid(back);
    }
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& title,
                                          const QString& message) {
    qCWarning(lcApp).noquote() << "Error shown:" << message;
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title, QString(),
                                             QMessageBox::Ok, parent);
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics(box->font());
    const int width = std::min(MaxTextWidth, area.width() / 2);
    const int lines = int(area.height() * TextHeightShare) / std::max(1, metrics.lineSpacing());
    // What the text says, never markup from a file name.
    box->setTextFormat(Qt::PlainText);
    box->setText(FitMessage(message, metrics, width, lines));
    return box;
}

void ExecErrorBox(QWidget* parent, const QString& title, const QString& message) {
    MakeErrorBox(parent, title, message)->exec();
}
