// Frame capture over the fake movie control: the snapshot on the clipboard as
// another program reads it, the wallpaper file and the desktop's settings
// (the X11 root window, GSettings), printing to a PDF file, and what the
// silver panel tells assistive technology.
#include "support/DesktopReaders.h"
#include "support/PlaybackSetup.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Drives the capture commands of a form built afresh in each test, then checks the results from
// outside it: pixels read back over a second X connection, files on disk, PDF pages rendered to
// images. Helpers open a movie with one plain colour, so the video's place in a result is easy to
// find. Environment variables steer where wallpapers and settings go; initTestCase sets them for
// the whole run, and single tests override them for a while. The clipboard, the root window and
// the data folder outlive a test, so later tests meet what earlier ones left there.
const QColor FrameColour(200, 30, 40);

// A movie open on the fake control, showing a plain frame, in a shown window.
void OpenMovieWithFrame(FormFixture& f, bool show = true) {
    f.movie->frame = QImage(f.movie->pictureSize, QImage::Format_RGB32);
    f.movie->frame.fill(FrameColour);
    OpenThroughDialog(f, QStringLiteral("clip.avi"));
    // With show false the window stays off the screen, and the capture has to work without it.
    if (show) {
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form(), EventWaitMs));
    }
}

// The pixels of an X pixmap or window.
QImage ReadDrawable(Display* display, Drawable drawable, QRect area) {
    XImage* x = XGetImage(display, drawable, area.x(), area.y(), unsigned(area.width()),
                          unsigned(area.height()), AllPlanes, ZPixmap);
    // A failed read gives a null image, which equals no real snapshot.
    if (!x)
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int xx = 0; xx < area.width(); ++xx)
            image.setPixel(xx, y, 0xff000000u | uint(XGetPixel(x, xx, y) & 0xffffff));
    XDestroyImage(x);
    return image;
}

// Reads a pixmap id that is published as a property of the root window. None stands for a missing
// name, a missing property, or one that doesn't hold exactly one pixmap.
Pixmap RootPixmap(Display* display, const char* name) {
    // True asks for an existing atom only, so looking for a name doesn't create it on the server.
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Pixmap value = None;
    // The length is counted in 32-bit units, yet Xlib hands such items over as unsigned longs, 8
    // bytes each on 64-bit Linux; hence the cast below. A property of another type still returns
    // Success, with a count of 0.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_PIXMAP,
                           &type, &format, &count, &after, &data) == Success &&
        count == 1 && data)
        value = Pixmap(*reinterpret_cast<unsigned long*>(data));
    // Xlib allocates the data, and it may do so for an empty property too, so freeing doesn't
    // depend on the count.
    if (data)
        XFree(data);
    return value;
}

// Worked out at each call, because the folder follows XDG_DATA_HOME as it is at that moment. A
// test that changes the variable has to ask again afterwards.
QString WallpaperPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/VISTREL.BMP");
}

// The mean difference per channel of two pictures of the same size.
double MeanDifference(const QImage& a, const QImage& b) {
    // 255 is the largest mean there can be, so pictures that can't be compared fail a check for a
    // small difference. The null test also keeps the division below from dividing by zero.
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The three channels add up here and are averaged at the end: a single pixel off by
            // 10, 0 and 5 gives 15 / 3 = 5.
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

// Qt Test runs the slots in the order they are declared, and that order matters:
// captureCommandsNeedAVideo expects no wallpaper file, so it has to stay ahead of the tests that
// write one.
class TstCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void snapshotIsThePanelOnTheClipboard();
    void captureCommandsNeedAVideo();
    void wallpaperOnTheRootWindow();
    void wallpaperThroughGSettings();
    void wallpaperFailures_data();
    void wallpaperFailures();
    void printsOnePageAtWholeDots_data();
    void printsOnePageAtWholeDots();
    void cancelledPrintLeavesAllAlone();
    void printToFileOffersAFile_data();
    void printToFileOffersAFile();
    void silverPanelSpeaks();

private:
    // Lives as long as the test object, since the environment points into it until the last test;
    // its folder is deleted with it.
    QTemporaryDir m_home;
};

void TstCapture::initTestCase() {
    QVERIFY(m_home.isValid());
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "the capture tests need an X display (QT_QPA_PLATFORM=xcb)");
    // Every wallpaper and setting goes to folders of this test's own. The
    // GSettings backend is chosen once per process, before its first use.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // With no desktop named, the wallpaper is expected on the X root window, whatever session the
    // tests run in. Tests that want a desktop name it themselves.
    qunsetenv("XDG_CURRENT_DESKTOP");
}

void TstCapture::snapshotIsThePanelOnTheClipboard() {
    FormFixture f;
    OpenMovieWithFrame(f);
    auto& ui = f.ui();
    const QRect movieRect = f.movie->geometry();

    ui.SnapBtn->click();

    const QImage& shot = f.frameBitmap();
    QCOMPARE(shot.size(), ui.SilverPanel->size());
    // The bevels and the silver frame around the video's own pixels.
    QCOMPARE(QColor(shot.pixel(movieRect.center())), FrameColour);
    QCOMPARE(QColor(shot.pixel(movieRect.left() - 2, movieRect.center().y())),
             QColor(0xc0, 0xc0, 0xc0));
    // The corner belongs to the bevel, whose colour is taken from the panel as it paints itself
    // rather than written down here.
    QCOMPARE(shot.pixel(0, 0), ui.SilverPanel->grab().toImage().pixel(0, 0));

    // Another program finds it as PNG and as BMP.
    const QByteArray types = ReadClipboard(QStringLiteral("TARGETS"));
    QVERIFY2(types.contains("image/png") && types.contains("image/bmp"), types.constData());
    for (const char* type : {"image/png", "image/bmp"}) {
        const QImage pasted = QImage::fromData(ReadClipboard(QString::fromLatin1(type)));
        // Images of different formats never compare equal, and the decoder picks its own, so the
        // pasted one is converted first. PNG and BMP lose nothing, which allows an exact match.
        QCOMPARE(pasted.convertToFormat(QImage::Format_RGB32), shot);
    }
    QVERIFY(f.errors.isEmpty());
}

void TstCapture::captureCommandsNeedAVideo() {
    FormFixture f;
    auto& ui = f.ui();
    OpenThroughDialog(f, QStringLiteral("tone.wav"));
    // The fake has a picture to give, so a capture that went ahead would have something to show.
    f.movie->frame = QImage(8, 8, QImage::Format_RGB32);
    QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));
    // The buttons run their entries only while these are enabled.
    f->SnapBtnClick();
    f->WallpaperBtnClick();
    bool asked = false;
    // The assignment is also the return value: the dialog, if asked, answers true and printing
    // would go on.
    f.setPrintDialog([&](QPrinter&) { return asked = true; });
    f->PrintBtnClick();
    QVERIFY(f.frameBitmap().isNull());
    QVERIFY(!asked);
    QVERIFY(!QFile::exists(WallpaperPath()));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
    QVERIFY(!ui.Snapshot1->isEnabled());
}

void TstCapture::wallpaperOnTheRootWindow() {
    FormFixture f;
    OpenMovieWithFrame(f, false);
    QFile::remove(WallpaperPath());

    // Twice: the second replaces the first file and the first pixmap.
    f.ui().WallpaperBtn->click();
    // A new colour for the second run: anything left from the first would still be red. The two
    // runs also cover both ways in, the button and the menu entry.
    f.movie->frame.fill(Qt::green);
    f.movie->update();
    f.ui().ToWallpaper1->trigger();
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));

    const QImage shot = f.frameBitmap();
    QCOMPARE(QColor(shot.pixel(f.movie->geometry().center())), QColor(Qt::green));
    // The file: a standard BMP of the panel's size holding the snapshot.
    QFile file(WallpaperPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(2), QByteArray("BM"));
    file.close();
    QImage saved(WallpaperPath(), "BMP");
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), shot);
    // The snapshot is on the clipboard too.
    QCOMPARE(QImage::fromData(ReadClipboard(QStringLiteral("image/png")))
                 .convertToFormat(QImage::Format_RGB32),
             shot);

    // A connection of the test's own sees only what has reached the X server, as another program
    // would.
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const Pixmap pixmap = RootPixmap(display, "_XROOTPMAP_ID");
    QVERIFY(pixmap != None);
    // Both names carry the same id by a convention among programs that set the root window, which
    // lets the next one recognise the old pixmap before it frees it.
    QCOMPARE(RootPixmap(display, "ESETROOT_PMAP_ID"), pixmap);
    QCOMPARE(ReadDrawable(display, pixmap, QRect(QPoint(), shot.size())), shot);
    // The root window shows it tiled: a corner far from any window of ours.
    const int sw = DisplayWidth(display, DefaultScreen(display));
    const int sh = DisplayHeight(display, DefaultScreen(display));
    // One tile plus 7 columns and 5 rows, so the area crosses a tile edge in both directions
    // wherever the tiles fall.
    const QRect corner(sw - shot.width() - 7, sh - shot.height() - 5, shot.width() + 7,
                       shot.height() + 5);
    const QImage root = ReadDrawable(display, DefaultRootWindow(display), corner);
    XCloseDisplay(display);
    QVERIFY(!root.isNull());
    int mismatches = 0;
    // Tiles start at the root window's top left corner, so screen positions wrap by the snapshot's
    // size. On a screen 1280 wide with a snapshot 400 wide, the area starts at 1280 - 400 - 7 =
    // 873, which shows column 873 % 400 = 73.
    for (int y = 0; y < root.height(); ++y)
        for (int x = 0; x < root.width(); ++x)
            if (root.pixel(x, y) !=
                shot.pixel((corner.x() + x) % shot.width(), (corner.y() + y) % shot.height()))
                ++mismatches;
    QCOMPARE(mismatches, 0);
}

void TstCapture::wallpaperThroughGSettings() {
    // The variable is a list separated by colons; GNOME has to be found in it though it isn't the
    // first entry.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    FormFixture f;
    OpenMovieWithFrame(f, false);
    f.ui().ToWallpaper1->trigger();
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));

    // GLib's keyfile backend keeps its settings here, under XDG_CONFIG_HOME. It is read without
    // waiting, so the values must be on disk once the menu entry returns.
    QFile keyfile(m_home.filePath(QStringLiteral("config/glib-2.0/settings/keyfile")));
    QVERIFY(keyfile.open(QIODevice::ReadOnly));
    const QString settings = QString::fromUtf8(keyfile.readAll());
    const QString uri = QUrl::fromLocalFile(WallpaperPath()).toString(QUrl::FullyEncoded);
    QVERIFY2(settings.contains(QStringLiteral("[org/gnome/desktop/background]")),
             qPrintable(settings));
    QVERIFY2(settings.contains(QStringLiteral("picture-uri='%1'").arg(uri)), qPrintable(settings));
    // GNOME takes this second key when the dark style is on; without it the wallpaper would be
    // missing there.
    QVERIFY2(settings.contains(QStringLiteral("picture-uri-dark='%1'").arg(uri)),
             qPrintable(settings));
    // In GNOME's schema this value means tiled, matching the root window.
    QVERIFY2(settings.contains(QStringLiteral("picture-options='wallpaper'")),
             qPrintable(settings));
    QVERIFY(QFile::exists(WallpaperPath()));
}

// The file is written before the desktop is told, so only the first row ends without one. %1
// stands for the path, which isn't known until the test has chosen its folder.
void TstCapture::wallpaperFailures_data() {
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fileWritten");
    QTest::newRow("data folder cannot be made")
        << QByteArray() << QByteArray() << true << QStringLiteral("Cannot create file %1") << false;
    QTest::newRow("desktop without its settings schema")
        << QByteArray("MATE") << QByteArray() << false
        << QStringLiteral("Failed to set data for 'Wallpaper'") << true;
    QTest::newRow("X display out of reach")
        << QByteArray() << QByteArray(":97") << false
        << QStringLiteral("Failed to set data for 'Wallpaper'") << true;
}

void TstCapture::wallpaperFailures() {
    QFETCH(QByteArray, desktop);
    QFETCH(QByteArray, display);
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, message);
    QFETCH(bool, fileWritten);

    QTemporaryDir scratch;
    QString dataHome = m_home.filePath(QStringLiteral("data"));
    if (folderIsAFile) {
        // A folder that cannot be made, even by root: its parent is a file.
        QFile blocker(scratch.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        dataHome = blocker.fileName() + QStringLiteral("/data");
    }
    ScopedEnv data("XDG_DATA_HOME", dataHome.toUtf8());
    FormFixture f;
    OpenMovieWithFrame(f, false);
    // Asked for after XDG_DATA_HOME has changed, so it names the folder this row uses.
    const QString path = WallpaperPath();
    QFile::remove(path);

    // Opened while DISPLAY still names the real server, so the root window can be read before and
    // after the failure.
    Display* x = XOpenDisplay(nullptr);
    QVERIFY(x);
    const Pixmap before = RootPixmap(x, "_XROOTPMAP_ID");
    {
        ScopedEnv current("XDG_CURRENT_DESKTOP", desktop);
        // An empty column keeps the present display. Qt connected when the application started, so
        // the change touches only connections opened during the command.
        ScopedEnv otherDisplay("DISPLAY", display.isEmpty() ? qgetenv("DISPLAY") : display);
        f.ui().ToWallpaper1->trigger();
    }
    QCOMPARE(f.errors,
             QStringList{message.contains(QLatin1String("%1")) ? message.arg(path) : message});
    QCOMPARE(QFile::exists(path), fileWritten);
    // An earlier test may have left a pixmap, so the id is compared with the one seen before, not
    // with None.
    QCOMPARE(RootPixmap(x, "_XROOTPMAP_ID"), before);
    XCloseDisplay(x);
    // The program runs on.
    QCOMPARE(f.terminations, 0);
    // The snapshot comes first and survives the failure of the later step.
    QVERIFY(!f.frameBitmap().isNull());
}

// The factors fit a screen of 96 dots to the inch, rounded down: 600 / 96 = 6.25 gives 6, and 360
// / 96 = 3.75 gives 3, not 4.
void TstCapture::printsOnePageAtWholeDots_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("factor");
    QTest::addColumn<bool>("onScreen");
    QTest::newRow("600 dpi, from the screen") << 600 << 6 << true;
    QTest::newRow("360 dpi, from the screen") << 360 << 3 << true;
    QTest::newRow("300 dpi, window not on the screen") << 300 << 3 << false;
    // Coarser than the screen: one dot per pixel rather than an empty page.
    QTest::newRow("72 dpi") << 72 << 1 << true;
}

void TstCapture::printsOnePageAtWholeDots() {
    QFETCH(int, dpi);
    QFETCH(int, factor);
    QFETCH(bool, onScreen);
    FormFixture f;
    OpenMovieWithFrame(f, onScreen);
    const QSize panel = f.ui().SilverPanel->size();
    const QImage expected = f.silverPanelPicture();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    QRect printable;
    f.setPrintDialog(PrintToPdfFile(pdf, dpi, &printable));
    f.ui().PrintBtn->click();
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    QVERIFY(QFile::exists(pdf));

    const QByteArray info = RunServed(QStringLiteral("pdfinfo"), {pdf});
    // The line end after the 1 keeps 10 or more pages from matching.
    QVERIFY2(info.contains("Pages:           1\n"), info.constData());

    // The page at the printer's resolution, from the corner of the printable
    // area: the picture with each pixel a block of factor x factor dots, and
    // white paper right of it and below it.
    const QSize printed = panel * factor;
    // Four more picture pixels' worth of dots are rendered to the right and below, to leave room
    // for the checks of white paper.
    const QImage page =
        RenderPdfArea(pdf, dpi, QRect(printable.topLeft(), printed + QSize(4, 4) * factor));
    QVERIFY(!page.isNull());
    QImage blocks(panel, QImage::Format_RGB32);
    // Takes the dot in the middle of each block, away from edges where neighbours may blend. At
    // factor 6, pixel 2 covers dots 12 to 17 and is read at 2 * 6 + 3 = 15.
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            blocks.setPixel(x, y, page.pixel(x * factor + factor / 2, y * factor + factor / 2));
    // 256 colours stand in for the screen's: near, not equal.
    const double difference = MeanDifference(blocks, expected);
    QVERIFY2(difference < 12, qPrintable(QString::number(difference)));
    const QPoint inMovie = f.movie->geometry().center() * factor;
    const QRgb video = page.pixel(inMovie);
    QVERIFY2(qRed(video) > 150 && qGreen(video) < 90 && qBlue(video) < 90,
             qPrintable(QColor(video).name()));
    // One picture pixel past each edge: a panel of 400 x 300 at factor 6 prints 2400 x 1800 dots,
    // and the first point is (2406, 900).
    for (const QPoint beyond : {QPoint(printed.width() + factor, printed.height() / 2),
                                QPoint(printed.width() / 2, printed.height() + factor)})
        QCOMPARE(QColor(page.pixel(beyond)), QColor(Qt::white));
}

void TstCapture::cancelledPrintLeavesAllAlone() {
    FormFixture f;
    OpenMovieWithFrame(f);
    f.ui().SnapBtn->click();
    const QImage before = f.frameBitmap();
    // Replaces the snapshot on the clipboard, so a new one taken by the cancelled command would
    // show.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cancelled.pdf"));
    int asked = 0;
    // Names an output file before refusing, so that printing in spite of the refusal would leave a
    // PDF behind.
    f.setPrintDialog([&](QPrinter& printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return false;
    });
    f.ui().ToPrinter1->trigger();
    QCOMPARE(asked, 1);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(f.frameBitmap(), before);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(f.errors.isEmpty());
}

// The first row has both folders, which shows that Documents is preferred to Pictures.
void TstCapture::printToFileOffersAFile_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("offered");
    QTest::newRow("documents folder")
        << QStringList{QStringLiteral("Documents"), QStringLiteral("Pictures")}
        << QStringLiteral("Documents/Vistrel.pdf");
    QTest::newRow("pictures folder only")
        << QStringList{QStringLiteral("Pictures")} << QStringLiteral("Pictures/Vistrel.pdf");
    QTest::newRow("neither: the home folder") << QStringList{} << QStringLiteral("Vistrel.pdf");
}

void TstCapture::printToFileOffersAFile() {
    QFETCH(QStringList, folders);
    QFETCH(QString, offered);
    QTemporaryDir home;
    for (const QString& folder : folders)
        QVERIFY(QDir(home.path()).mkdir(folder));
    ScopedEnv homeFolder("HOME", home.path().toUtf8());
    const QString expected = QDir(home.path()).filePath(offered);
    FormFixture f;
    OpenMovieWithFrame(f);

    // The print dialog itself, with no printer on this machine: its file
    // choice holds the offered file, and OK prints there. A box the dialog
    // raises instead (a folder for a file) is closed and kept.
    QString shown;
    QStringList boxes;
    QTimer boxCloser;
    // A message box raised by the click below would block it in an event loop of its own. The
    // timer still fires in that loop, closes the box and lets the click return.
    connect(&boxCloser, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->reject();
        }
    });
    f.setPrintDialog([&](QPrinter& printer) {
        QPrintDialog dialog(&printer, f.form());
        // open() returns at once, unlike exec(), so the code below can work the dialog itself.
        dialog.open();
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            shown = name->text();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        if (!buttons)
            return false;
        boxCloser.start(50);
        buttons->button(QDialogButtonBox::Ok)->click();
        boxCloser.stop();
        return dialog.result() == QDialog::Accepted;
    });
    f.ui().PrintBtn->click();
    // Checked first, so that an unexpected box fails the test with its own text.
    QCOMPARE(boxes, QStringList());
    QCOMPARE(shown, expected);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    QVERIFY(QFileInfo(expected).isFile());
    QVERIFY(RunServed(QStringLiteral("pdfinfo"), {expected}).contains("Pages:           1\n"));
}

void TstCapture::silverPanelSpeaks() {
    FormFixture f;
    auto& ui = f.ui();
    // Qt owns the interface and keeps it with the widget, so it isn't deleted here and can be
    // asked again at the end.
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(ui.SilverPanel);
    QVERIFY(panel);
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Silver Screen"));
    QVERIFY(panel->state().disabled);
    OpenMovieWithFrame(f, false);
    QAccessibleInterface* movie = QAccessible::queryAccessibleInterface(f.movie);
    QVERIFY(movie && !movie->state().disabled);
    QVERIFY(f.movie->isEnabled());

    // A disc shows the time in the track there; the name follows.
    OpenDisc(f, {30, 40});
    // Called directly, so the test doesn't wait for a tick.
    f->Timer1Timer();
    QVERIFY(ui.SilverPanel->caption().startsWith(QStringLiteral("Current Time in Track ")));
    QCOMPARE(panel->text(QAccessible::Name), ui.SilverPanel->caption());
}

QTEST_MAIN(TstCapture)
#include "tst_capture.moc"
