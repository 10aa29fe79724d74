// Which view the movie control takes: the software one on a software
// rasterizer or without OpenGL, the OpenGL one on a GPU, and either when the
// environment asks for it.
#include "platform/mpv/MpvViewChoice.h"

#include <QTest>

// Runs two decisions as tables of plain values: which view the movie control takes, and whether
// OpenGL is skipped altogether. Qt Test pairs each slot with the one of the same name ending in
// _data and runs it once per row, so a new case needs just a new row. The renderer name comes from
// the table through a callback, so a row can describe a GPU the machine running the test does not
// have.
class TestMovieViewChoice : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void openGlSkipped_data();
    void openGlSkipped();
};

void TestMovieViewChoice::choice_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("glWidgets");
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    // Whether the renderer callback is expected to run, since a case settled by the other inputs
    // must not query the driver.
    QTest::addColumn<bool>("rendererAsked");

    const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    const QString intel = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
    // The machine decides.
    QTest::newRow("llvmpipe") << QString() << true << llvmpipe << true << true;
    QTest::newRow("softpipe") << QString() << true << QStringLiteral("softpipe") << true << true;
    QTest::newRow("swrast") << QString() << true << QStringLiteral("Software Rasterizer") << true
                            << true;
    // An empty renderer name stands for no OpenGL: the callback still runs once, and its empty
    // answer leads to the software view.
    QTest::newRow("no OpenGL") << QString() << true << QString() << true << true;
    QTest::newRow("Intel GPU") << QString() << true << intel << false << true;
    QTest::newRow("AMD GPU") << QString() << true << QStringLiteral("AMD Radeon RX 6600 (radeonsi)")
                             << false << true;
    QTest::newRow("NVIDIA GPU") << QString() << true
                                << QStringLiteral("NVIDIA GeForce GTX 1650/PCIe/SSE2") << false
                                << true;
    // The environment decides, without asking the OpenGL driver.
    QTest::newRow("software forced on a GPU") << "software" << true << intel << true << false;
    QTest::newRow("OpenGL forced on llvmpipe") << "opengl" << true << llvmpipe << false << false;
    QTest::newRow("setting in capitals") << "OpenGL" << true << llvmpipe << false << false;
    // An unknown word counts as no setting, so the renderer is asked and the Intel GPU gets the
    // OpenGL view.
    QTest::newRow("unknown setting") << "vulkan" << true << intel << false << true;
    // Where the window system has no OpenGL widgets, nothing forces them.
    QTest::newRow("OpenGL forced offscreen") << "opengl" << false << intel << true << false;
    QTest::newRow("offscreen") << QString() << false << intel << true << false;
}

void TestMovieViewChoice::choice() {
    QFETCH(QString, setting);
    QFETCH(bool, glWidgets);
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QFETCH(bool, rendererAsked);
    int asked = 0;
    const MovieViewChoice choice = chooseMovieView(setting, glWidgets, [&] {
        ++asked;
        return renderer;
    });
    QCOMPARE(choice.view == MovieView::Software, software);
    // The exact count also catches a second query, not just a missing or needless one.
    QCOMPARE(asked, rendererAsked ? 1 : 0);
    QVERIFY(!choice.reason.isEmpty());
}

void TestMovieViewChoice::openGlSkipped_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("gpuDevice");
    QTest::addColumn<bool>("userChose");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("no GPU") << QString() << false << false << true;
    QTest::newRow("no GPU, software forced") << "software" << false << false << true;
    // Forcing OpenGL keeps it available even with no GPU device.
    QTest::newRow("no GPU, OpenGL forced") << "opengl" << false << false << false;
    QTest::newRow("no GPU, the user set Qt's integration") << QString() << false << true << false;
    QTest::newRow("GPU") << QString() << true << false << false;
    // With a GPU present, forcing the software view does not skip OpenGL.
    QTest::newRow("GPU, software forced") << "software" << true << false << false;
}

void TestMovieViewChoice::openGlSkipped() {
    QFETCH(QString, setting);
    QFETCH(bool, gpuDevice);
    QFETCH(bool, userChose);
    QFETCH(bool, skipped);
    QCOMPARE(skipOpenGl(setting, gpuDevice, userChose), skipped);
}

// No application object is created, so the code under test must not need one.
QTEST_APPLESS_MAIN(TestMovieViewChoice)
#include "tst_movie_viewchoice.moc"
