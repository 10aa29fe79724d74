// The guard around every handler: an error ends the handler only and shows
// one box; failing ticks never pile boxes up.
#include "app/Guard.h"
#include "platform/VistrelError.h"
#include "support/LogCapture.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>
#include <stdexcept>

class TstGuard : public QObject {
    Q_OBJECT
private slots:
    void errorEndsTheHandlerOnly_data();
    void errorEndsTheHandlerOnly();
    void failingTicksShowOneBoxAtATime();
    void endingUnwindsToTheOutermostHandler();
    void errorBoxFitsTheScreen_data();
    void errorBoxFitsTheScreen();
};

void TstGuard::errorEndsTheHandlerOnly_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("device") << 0 << "No MCI device open";
    QTest::newRow("conversion") << 1 << "'x' is not a valid floating point value";
    QTest::newRow("library") << 2 << "bad thing";
    QTest::newRow("unknown") << 3 << "An unexpected error occurred.";
}

void TstGuard::errorEndsTheHandlerOnly() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    QStringList shown;
    HandlerGuard guard([&](const QString& m) { shown.append(m); });

    bool after = false;
    guard.Run([&] {
        switch (kind) {
        case 0:
            throw EMCIDeviceError(message);
        case 1:
            throw EConvertError(message);
        case 2:
            throw std::runtime_error(message.toStdString());
        default:
            throw 42;
        }
        after = true;
    });
    QVERIFY(!after);
    QCOMPARE(shown, QStringList{message});

    // The next handler runs as usual.
    bool ran = false;
    guard.Run([&] { ran = true; });
    QVERIFY(ran);
    QCOMPARE(shown.size(), 1);
}

void TstGuard::failingTicksShowOneBoxAtATime() {
    QStringList shown;
    HandlerGuard* guardPtr = nullptr;
    auto failingTick = [] { throw VistrelError(QStringLiteral("tick failed")); };
    // The box is modal: ticks go on inside it and fail again.
    HandlerGuard guard([&](const QString& m) {
        shown.append(m);
        for (int i = 0; i < 5; ++i)
            guardPtr->RunTick(failingTick);
    });
    guardPtr = &guard;

    guard.RunTick(failingTick);
    QCOMPARE(shown.size(), 1);
    // Once the box is closed, the next failing tick shows a box again.
    guard.RunTick(failingTick);
    QCOMPARE(shown.size(), 2);
    // An event's error inside an open tick box still gets its own box.
    HandlerGuard events([&](const QString& m) {
        shown.append(m);
        if (m == QLatin1String("tick failed"))
            guardPtr->Run([] { throw VistrelError(QStringLiteral("event failed")); });
    });
    guardPtr = &events;
    events.RunTick(failingTick);
    QCOMPARE(shown.mid(2), (QStringList{"tick failed", "event failed"}));
}

// A fatal error reported deep inside nested handlers ends the outermost one,
// quietly (its box was shown already); outside any guard nothing is thrown.
void TstGuard::endingUnwindsToTheOutermostHandler() {
    QStringList shown;
    HandlerGuard guard([&](const QString& m) { shown.append(m); });
    QStringList steps;
    guard.Run([&] {
        steps << QStringLiteral("outer");
        // An engine event handled while the outer handler calls the engine.
        guard.Run([&] {
            steps << QStringLiteral("inner");
            try {
                guard.EndHandler();
            } catch (const std::exception&) {
                steps << QStringLiteral("caught as an error");
            }
            steps << QStringLiteral("after the end, inner");
        });
        steps << QStringLiteral("after the end, outer");
    });
    QCOMPARE(steps, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
    QVERIFY(shown.isEmpty());

    // Ticks end the same way, and the next handler runs as usual.
    bool tickGoesOn = false;
    guard.RunTick([&] {
        guard.EndHandler();
        tickGoesOn = true;
    });
    QVERIFY(!tickGoesOn);
    bool ran = false;
    guard.Run([&] { ran = true; });
    QVERIFY(ran);

    // A modal box opened by a handler runs handlers of its own: they are
    // outermost there, and an end inside one stays inside it.
    bool outerGoesOn = false;
    guard.Run([&] {
        {
            const HandlerGuard::ModalLevel box(guard);
            guard.Run([&] { guard.EndHandler(); });
        }
        outerGoesOn = true;
    });
    QVERIFY(outerGoesOn);

    // Called directly (no guard), it returns.
    guard.EndHandler();
    QVERIFY(shown.isEmpty());
}

void TstGuard::errorBoxFitsTheScreen_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shortened");
    const QString name =
        QStringLiteral("/tmp/") + QString(100'000, QLatin1Char('a')) + QStringLiteral("z.mid");
    QTest::newRow("a file name of 100 kB")
        << QStringLiteral("This file type, %1\ncaused an error.").arg(name) << true;
    QTest::newRow("a name of 100 kB with spaces")
        << QStringLiteral("Cannot open ") +
               QString(50'000, QLatin1Char('a'))
                   .replace(QLatin1String("aaaa"), QLatin1String("aaa "))
        << true;
    QTest::newRow("a name of 10,000 lines")
        << QStringLiteral("Cannot open /tmp/") + QStringLiteral("x\n").repeated(10'000) << true;
    QTest::newRow("a usual message")
        << QStringLiteral("This file type, .MID\ncaused an error when Vistrel\ntried to open the "
                          "file. The file is corrupted, or\nthe hardware or software drivers "
                          "required to play files of\nthis type may be not installed or may not "
                          "be supported.\n\nIf you have successfully opened this file type "
                          "before, \nthere may be an MCI device driver problem.\n\nVistrel will "
                          "now close to clear memory and preserve\nsystem integrity.\nYou may "
                          "restart Vistrel to try a different media type.")
        << false;
}

// However long the message, the box fits the screen with its OK button on
// it; a usual message shows as it is; the log has the whole message.
void TstGuard::errorBoxFitsTheScreen() {
    QFETCH(QString, message);
    QFETCH(bool, shortened);
    LogCapture capture;
    const QStringList& log = capture.lines;

    QWidget window;
    window.resize(640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, EventWaitMs));
    const std::unique_ptr<QMessageBox> box =
        MakeErrorBox(&window, QStringLiteral("Vistrel"), message);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get(), EventWaitMs));

    const QRect screen = box->screen()->availableGeometry();
    const QRect frame = box->frameGeometry();
    QVERIFY2(frame.width() <= screen.width() && frame.height() <= screen.height(),
             qPrintable(QStringLiteral("a box of %1 x %2 on a screen of %3 x %4")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(screen.width())
                            .arg(screen.height())));
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    QVERIFY(ok && ok->isVisible());
    const QRect okArea(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    QVERIFY2(screen.contains(okArea),
             qPrintable(QStringLiteral("OK at %1,%2").arg(okArea.x()).arg(okArea.y())));
    if (shortened) {
        QVERIFY(box->text().contains(QChar(0x2026)));
        QCOMPARE(box->text().left(12), message.left(12));
        QVERIFY(box->text().size() < 5000);
    } else {
        QCOMPARE(box->text(), message);
    }
    QVERIFY(!log.isEmpty());
    QVERIFY(log.last().contains(message));
}

QTEST_MAIN(TstGuard)
#include "tst_guard.moc"
