/*
 * Starts command-line tools and hands back what they read or draw, with RunServed() as the shared
 * runner. ReadClipboard() returns the tool's output directly, while RenderPdfArea() takes its
 * result from a file the tool writes. PrintToPdfFile() only builds a callback that sets up a
 * printer when it is called.
 */
#include "support/DesktopReaders.h"
#include "support/Waits.h"

#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

QByteArray RunServed(const QString& program, const QStringList& arguments) {
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    if (!process.waitForStarted(EventWaitMs))
        return {};
    // A process that already ended has emitted its signal, and waiting for another would use up
    // the whole timeout. The spy's wait runs the event loop, which waitForFinished() would block.
    if (process.state() != QProcess::NotRunning && !finished.wait(EventWaitMs)) {
        process.kill();
        process.waitForFinished(EventWaitMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QByteArray ReadClipboard(const QString& type) {
    return RunServed(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                      QStringLiteral("-t"), type, QStringLiteral("-o")});
}

std::function<bool(QPrinter&)> PrintToPdfFile(const QString& pdf, int dpi, QRect* printable) {
    // The pointer is copied, not the rectangle, so its target must outlive the callback.
    return [pdf, dpi, printable](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(dpi);
        if (printable)
            *printable = printer.pageLayout().paintRectPixels(dpi);
        return true;
    };
}

QImage RenderPdfArea(const QString& pdf, int dpi, const QRect& area) {
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString prefix = dir.filePath(QStringLiteral("page"));
    RunServed(QStringLiteral("pdftoppm"),
              {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-x"),
               QString::number(area.x()), QStringLiteral("-y"), QString::number(area.y()),
               QStringLiteral("-W"), QString::number(area.width()), QStringLiteral("-H"),
               QString::number(area.height()), QStringLiteral("-singlefile"),
               QStringLiteral("-png"), pdf, prefix});
    // With -singlefile no page number is added to the prefix, so the name is known. A failed run
    // leaves no file and gives a null image.
    return QImage(prefix + QStringLiteral(".png"));
}
