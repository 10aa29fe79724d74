/*
 * Drives the real movie control and judges it by its signals and by pictures of its window.
 * MovieStage holds the windows and MovieClips makes media on request. showFrame() joins them: it
 * fetches the clip, decodes reference frames, opens the file through openMedia() when needed and
 * compares what the window shows. Waits on the control are bounded by EventWaitMs and a timeout
 * shows only in the return value, so callers must check it.
 */
#include "support/MovieTestKit.h"

#include "platform/Engines.h"
#include "support/MediaFactory.h"
#include "support/Waits.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

void addViewRows() {
    QTest::addColumn<QByteArray>("view");
    QTest::newRow("OpenGL view") << QByteArray("opengl");
    QTest::newRow("software view") << QByteArray("software");
}

// The panel is declared before movie in the struct, so it is already constructed when its address
// is passed here.
MovieStage::MovieStage() : movie(CreateMovieControl(CreateMpvLibrary(), &panel)) {
    panel.resize(400, 320);
    movie->setGeometry(6, 8, 193, 161);
    panel.show();
}

QImage MovieStage::pictureOfMovie() {
    // Grabs whichever window holds the control now, so this also works after moveToOtherWindow().
    // The geometry is relative to that parent, which makes it the right rectangle to cut out.
    return movie->parentWidget()->grab().toImage().copy(movie->geometry());
}

bool MovieStage::moveToOtherWindow() {
    otherWindow.resize(panel.size());
    otherWindow.show();
    if (!QTest::qWaitForWindowExposed(&otherWindow, EventWaitMs))
        return false;
    // The control moves only once the window is exposed; on failure it stays in its former parent.
    // setParent() hides a widget, hence the show() after it.
    movie->setParent(&otherWindow);
    movie->show();
    return true;
}

QWidget* MovieStage::otherShownWindow() const {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &panel && window != &otherWindow && window->isVisible())
            return window;
    return nullptr;
}

double showFrame(MovieStage& stage, MovieClips& clips, int frame) {
    const QString path = clips.path(QStringLiteral("frames.avi"));
    // The following frame is decoded too, as a rival for the comparison at the end. A frame
    // without a decodable successor therefore gives 255.
    const QImage expected = MediaFactory::decodeFrame(path, frame);
    const QImage next = MediaFactory::decodeFrame(path, frame + 1);
    if (expected.isNull() || next.isNull())
        return 255;
    if (stage.movie->FileName() != path && !openMedia(stage.movie, path))
        return 255;
    stage.movie->SetDisplayMode(1);
    stage.movie->SetCurrentPosition(frame);
    QImage shown;
    (void)QTest::qWaitFor(
        [&] {
            shown = stage.pictureOfMovie();
            return MediaFactory::meanDifference(shown, expected) < 8;
        },
        EventWaitMs);
    const double difference = MediaFactory::meanDifference(shown, expected);
    // The frame asked for must match strictly better than the next one: 3 against 20 returns 3,
    // while 12 against 12 returns 255.
    return difference < MediaFactory::meanDifference(shown, next) ? difference : 255;
}

bool openMedia(TActiveMovie* movie, const QString& path) {
    // Both spies exist before the file name is set, so an answer that comes during that call is
    // counted too.
    QSignalSpy opened(movie, &TActiveMovie::OnOpenComplete);
    QSignalSpy failed(movie, &TActiveMovie::OnError);
    movie->SetFileName(path);
    if (!QTest::qWaitFor([&] { return opened.count() + failed.count() > 0; }, EventWaitMs))
        return false;
    return opened.count() == 1 && failed.isEmpty();
}

MovieClips::MovieClips() = default;

QString MovieClips::path(const QString& name) {
    // Failed clips are remembered as well, with an empty path, so a second request neither runs
    // ffmpeg nor warns again.
    if (m_made.contains(name))
        return m_made.value(name);
    using namespace MediaFactory;
    const QString dir = m_dir.path();
    const QStringList av = testPattern(5) + tone(5);
    const QStringList h264{"-c:v", "libx264", "-c:a", "aac"};
    const QHash<QString, QStringList> recipes{
        {"clip.avi", av + QStringList{"-c:v", "mpeg4", "-c:a", "pcm_s16le"}},
        {"mpeg1.mpg", av + QStringList{"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}},
        {"mpeg2.mpg", av + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}},
        {"clip.mov", av + h264},
        {"clip.mp4", av + h264},
        {"faststart.mp4", av + h264 + QStringList{"-movflags", "+faststart"}},
        {"short.avi", testPattern(2) + tone(2) + QStringList{"-c:v", "mpeg4", "-c:a", "pcm_s16le"}},
        {"video-only.avi", testPattern(2) + QStringList{"-c:v", "mpeg4"}},
        {"frames.avi", framePattern(5) + QStringList{"-c:v", "mpeg4", "-q:v", "2"}},
        {"frames-small.avi",
         framePattern(2, {160, 120}) + QStringList{"-c:v", "mpeg4", "-q:v", "2"}},
        {"frames-mpeg1.mpg",
         framePattern(5) + QStringList{"-c:v", "mpeg1video", "-q:v", "2", "-f", "mpeg"}},
        {"frames-mpeg2.mpg",
         framePattern(5) + QStringList{"-c:v", "mpeg2video", "-q:v", "2", "-f", "vob"}},
        {"tone.wav", tone(3) + QStringList{"-c:a", "pcm_s16le"}},
        {"tone.mp3", tone(3) + QStringList{"-c:a", "libmp3lame"}},
        {"tone.mp2", tone(3) + QStringList{"-c:a", "mp2"}},
        {"tone.aiff", tone(3) + QStringList{"-c:a", "pcm_s16be"}},
    };
    // An unknown name takes the same way as a failed run: a warning and an empty path.
    const Made made = recipes.contains(name) ? makeClip(dir, name, recipes.value(name))
                                             : Made{QString(), QStringLiteral("no such clip")};
    if (!made.ok())
        qWarning("could not make %s: %s", qPrintable(name), qPrintable(made.error));
    m_made.insert(name, made.path);
    return made.path;
}

int runLoopAndQuit(const std::function<void()>& quit, int waitMs) {
    // The zero timer fires only once exec() handles events, so quit runs inside the loop. The
    // second timer is local and dies on return, so it cannot end a later loop.
    QTimer::singleShot(0, qApp, quit);
    QTimer refused;
    refused.setSingleShot(true);
    QObject::connect(&refused, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    refused.start(waitMs);
    return QCoreApplication::exec();
}
