// The guard around every handler: an error ends the handler only and shows
// one box; failing ticks never pile boxes up.
#include "app/Guard.h"
#include "platform/VistrelError.h"

#include <QtTest>
#include <stdexcept>

class TstGuard : public QObject {
    Q_OBJECT
private slots:
    void errorEndsTheHandlerOnly_data();
    void errorEndsTheHandlerOnly();
    void failingTicksShowOneBoxAtATime();
    void endingUnwindsToTheOutermostHandler();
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
                HandlerGuard::EndHandler();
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
        HandlerGuard::EndHandler();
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
            const HandlerGuard::ModalLevel box;
            guard.Run([] { HandlerGuard::EndHandler(); });
        }
        outerGoesOn = true;
    });
    QVERIFY(outerGoesOn);

    // Called directly (no guard), it returns.
    HandlerGuard::EndHandler();
    QVERIFY(shown.isEmpty());
}

QTEST_MAIN(TstGuard)
#include "tst_guard.moc"
