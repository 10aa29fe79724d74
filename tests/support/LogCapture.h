#pragma once

#include <QLatin1String>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects, while it lives, what the program's own logging categories
// (vistrel.*) write; every message still goes on to the handler before it.
// One at a time.
class LogCapture {
public:
    LogCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        LogCapture* capture = s_current;
        if (!capture)
            return;
        if (context.category &&
            QLatin1String(context.category).startsWith(QLatin1String("vistrel.")))
            capture->lines.append(text);
        if (capture->m_previous)
            capture->m_previous(type, context, text);
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};
