// The engine libraries opened when first used: the names the build gives open
// the real libraries, and a library that is missing or broken is refused once,
// logged with its reason, and answered with the fallback values.
#include "platform/LazyLibrary.h"
#include "platform/mci/FluidSynth.h"
#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvLibrary.h"
#include "platform/mpv/MpvProperties.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

Q_LOGGING_CATEGORY(lcLazyTest, "vistrel.test.lazy")

namespace {
// A library file in `dir` with `content`; none at all for empty content.
QByteArray brokenLibrary(const QTemporaryDir& dir, const QByteArray& content) {
    const QByteArray path =
        QFile::encodeName(dir.filePath(QStringLiteral("libvistrel junk é.so.1")));
    if (!content.isEmpty()) {
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
    }
    return path;
}
} // namespace

class TstLazyLibrary : public QObject {
    Q_OBJECT
private slots:
    void engineLibrariesOpenByTheirBuildNames();
    void presentLibraryGivesItsFunctions();
    void brokenOrMissingLibraryIsRefusedOnce_data();
    void brokenOrMissingLibraryIsRefusedOnce();
    void missingPlayerLibraryAnswersAsMissing_data() { brokenOrMissingLibraryIsRefusedOnce_data(); }
    void missingPlayerLibraryAnswersAsMissing();
    void concurrentFirstUsesOpenOnce();
};

void TstLazyLibrary::engineLibrariesOpenByTheirBuildNames() {
    // libmpv is found with the functions the program calls: it makes a
    // player.
    MpvLibrary mpv;
    QVERIFY(mpv.load());
    mpv_handle* player = mpv.functions().mpv_create();
    QVERIFY(player);
    mpv.functions().mpv_terminate_destroy(player);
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
    const QByteArray path = brokenLibrary(dir, content);
    QVERIFY(!path.isEmpty());
    LazyLibrary junk(path.constData(), &lcLazyTest);
    // One line with the reason, however often the library is asked for.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot load .*libvistrel junk"));
    QTest::failOnWarning(QRegularExpression("cannot load"));
    QVERIFY(!junk.load());
    QVERIFY(!junk.symbol("vistrel_absent_function"));
    QVERIFY(!junk.symbol("vistrel_absent_function"));
    QVERIFY(!junk.load());
}

// Without libmpv there is no player, no event and one error text; what the
// program makes with the library says so instead of crashing.
void TstLazyLibrary::missingPlayerLibraryAnswersAsMissing() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = brokenLibrary(dir, content);
    QVERIFY(!path.isEmpty());
    const auto mpv = std::make_shared<MpvLibrary>(path.constData());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot load .*libvistrel junk"));
    QTest::failOnWarning(QRegularExpression("cannot load|has no"));
    QVERIFY(!mpv->load());
    const MpvLibrary::Functions& missing = mpv->functions();
    QVERIFY(!missing.mpv_create());
    QCOMPARE(missing.mpv_initialize(nullptr), MPV_ERROR_UNINITIALIZED);
    QCOMPARE(missing.mpv_wait_event(nullptr, 0)->event_id, MPV_EVENT_NONE);
    QCOMPARE(QByteArray(missing.mpv_error_string(MPV_ERROR_LOADING_FAILED)),
             QByteArray("the player library could not be loaded"));
    MpvHandle player(mpv);
    QVERIFY(!player);
    QVERIFY(!player.initialize());
    QVERIFY(!player.commandAsync(0, {MpvName::Stop}));
    QCOMPARE(player.nextEvent().event_id, MPV_EVENT_NONE);
    QVERIFY(!mpv->load());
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

    // libmpv, first asked for by two threads at once, finds its functions
    // once.
    MpvLibrary mpv;
    decltype(&::mpv_create) found[2] = {};
    std::thread c([&] { found[0] = mpv.functions().mpv_create; });
    std::thread d([&] { found[1] = mpv.functions().mpv_create; });
    c.join();
    d.join();
    QVERIFY(found[0]);
    QVERIFY(found[0] == found[1]);
}

QTEST_GUILESS_MAIN(TstLazyLibrary)
#include "tst_lazylibrary.moc"
