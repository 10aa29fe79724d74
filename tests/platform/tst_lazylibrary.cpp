// The engine libraries opened when first used: the names the build gives open
// the real libraries, and a library that is missing or broken is refused once,
// logged with its reason, and answered with the fallback values.
#include "platform/LazyLibrary.h"
#include "platform/mci/FluidSynth.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

Q_LOGGING_CATEGORY(lcLazyTest, "vistrel.test.lazy")

// A function no library has: reached only through its forwarder.
extern "C" int vistrel_absent_function(int value);

namespace {
// The library behind vistrel_absent_function; set by each test.
LazyLibrary* Absent = nullptr;
} // namespace

VISTREL_FORWARD(*Absent, -7, int, vistrel_absent_function, (int value), (value))

class TstLazyLibrary : public QObject {
    Q_OBJECT
private slots:
    void engineLibrariesOpenByTheirBuildNames();
    void presentLibraryGivesItsFunctions();
    void brokenOrMissingLibraryIsRefusedOnce_data();
    void brokenOrMissingLibraryIsRefusedOnce();
    void concurrentFirstUsesOpenOnce();
};

void TstLazyLibrary::engineLibrariesOpenByTheirBuildNames() {
    QVERIFY(MpvLibrary.load());
    QVERIFY(MpvLibrary.symbol("mpv_client_api_version"));
    // FluidSynth is found with every function the sequencer calls.
    FluidSynth fluid;
    QVERIFY(fluid.load());
    QVERIFY(fluid.new_fluid_synth && fluid.fluid_synth_write_s16);
}

void TstLazyLibrary::presentLibraryGivesItsFunctions() {
    LazyLibrary math("libm.so.6", &lcLazyTest);
    const auto cosine = reinterpret_cast<double (*)(double)>(math.symbol("cos"));
    QVERIFY(cosine);
    QCOMPARE(cosine(0.0), 1.0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("libm.so.6 has no vistrel_nothing"));
    QVERIFY(!math.symbol("vistrel_nothing"));
}

void TstLazyLibrary::brokenOrMissingLibraryIsRefusedOnce_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a library") << QByteArray("this is not a shared library\n");
    QTest::newRow("truncated ELF header") << QByteArray("\x7f"
                                                        "ELF\x02\x01\x01",
                                                        7);
}

void TstLazyLibrary::brokenOrMissingLibraryIsRefusedOnce() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path =
        QFile::encodeName(dir.filePath(QStringLiteral("libvistrel junk é.so.1")));
    if (!content.isEmpty()) {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    LazyLibrary junk(path.constData(), &lcLazyTest);
    Absent = &junk;
    // One line with the reason, however often the library is asked for.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot load .*libvistrel junk"));
    QTest::failOnWarning(QRegularExpression("cannot load"));
    QVERIFY(!junk.load());
    QVERIFY(!junk.symbol("vistrel_absent_function"));
    QCOMPARE(vistrel_absent_function(3), -7);
    QCOMPARE(vistrel_absent_function(4), -7);
    QVERIFY(!junk.load());
    Absent = nullptr;
}

void TstLazyLibrary::concurrentFirstUsesOpenOnce() {
    LazyLibrary math("libm.so.6", &lcLazyTest);
    void* seen[2] = {};
    std::thread a([&] { seen[0] = math.symbol("sin"); });
    std::thread b([&] { seen[1] = math.symbol("sin"); });
    a.join();
    b.join();
    QVERIFY(seen[0]);
    QCOMPARE(seen[0], seen[1]);
}

QTEST_GUILESS_MAIN(TstLazyLibrary)
#include "tst_lazylibrary.moc"
