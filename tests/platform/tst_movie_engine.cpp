// The movie control on the real libmpv: which media open, and how bad input
// is refused without harm to the next file.
#include "platform/TActiveMovie.h"
#include "platform/mpv/MpvMovie.h"
#include "support/HoldsFor.h"
#include "support/MediaFactory.h"
#include "support/MovieTestKit.h"
#include "support/NetworkSockets.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

class TestMovieEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void opensMedia_data();
    void opensMedia();
    void refusesBadInput_data();
    void refusesBadInput();
    void onlyTheLastFileAnswers_data();
    void onlyTheLastFileAnswers();
    void opensOddFileNames();
    void truncatedMp4PlaysToItsEnd();
    void playsWithoutSoundServer();

private:
    MovieClips m_clips;
};

void TestMovieEngine::initTestCase() {
    QVERIFY2(MediaFactory::ffmpegAvailable(), "ffmpeg is needed to make the test media");
    QVERIFY(m_clips.isValid());
}

void TestMovieEngine::opensMedia_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QSize>("size");
    const QSize video(320, 240);
    const QSize audio(64, 64); // the program's own picture
    QTest::newRow("AVI, MPEG-4 part 2 and PCM") << "clip.avi" << 5.0 << video;
    QTest::newRow("MPEG-1 program stream") << "mpeg1.mpg" << 5.0 << video;
    QTest::newRow("MPEG-2 program stream") << "mpeg2.mpg" << 5.0 << video;
    QTest::newRow("QuickTime, H.264 and AAC") << "clip.mov" << 5.0 << video;
    QTest::newRow("MP4") << "clip.mp4" << 5.0 << video;
    QTest::newRow("WAV") << "tone.wav" << 3.0 << audio;
    QTest::newRow("MP3") << "tone.mp3" << 3.0 << audio;
    QTest::newRow("MP2") << "tone.mp2" << 3.0 << audio;
    QTest::newRow("AIFF") << "tone.aiff" << 3.0 << audio;
}

void TestMovieEngine::opensMedia() {
    QFETCH(QString, name);
    QFETCH(double, duration);
    QFETCH(QSize, size);
    const QString path = m_clips.path(name);
    QVERIFY(!path.isEmpty());
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, path));
    QCOMPARE(stage.movie->size(), size);
    QVERIFY2(qAbs(stage.movie->Duration() - duration) < 0.1,
             qPrintable(QString::number(stage.movie->Duration())));
    QCOMPARE(stage.movie->CurrentState(), int(TActiveMovie::Stopped));
    // At the first frame, which in a program stream may come a little after
    // the sound.
    QVERIFY(stage.movie->CurrentPosition() < 0.05);
    QCOMPARE(stage.movie->FileName(), path);
    if (size == QSize(64, 64))
        QCOMPARE(stage.movie->CurrentFrame(), MpvMovie::audioPicture());
}

void TestMovieEngine::refusesBadInput_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes named .avi") << "random";
    QTest::newRow("text file") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("mp4 without its index") << "nomoov";
    QTest::newRow("unknown video codec") << "badcodec";
    QTest::newRow("unknown video codec beside sound") << "badcodec-av";
    QTest::newRow("directory") << "directory";
    QTest::newRow("missing file") << "missing";
    // The demuxer would listen for the stream it describes.
    QTest::newRow("session description named .avi") << "sdp";
    // The demuxer would build an index of that size before anything else.
    QTest::newRow("mp4 whose index claims 67 million samples") << "absurd index";
    // Files that end before their first picture: the open must end too.
    QTest::newRow("fragmented mp4's first segment, no samples") << "init segment";
    QTest::newRow("avi of a video stream with no frames") << "zero.avi";
    QTest::newRow("matroska of a video stream with no frames") << "zero.mkv";
    QTest::newRow("mp4 of a video stream with no frames") << "zero.mp4";
}

void TestMovieEngine::refusesBadInput() {
    QFETCH(QString, kind);
    const QString dir = m_clips.dir();
    QString path;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        path = dir + "/" + name;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    auto patched = [&](const QString& source, const QString& name) {
        // An AVI whose video codec tag names no known codec.
        QFile in(m_clips.path(source));
        QVERIFY(in.open(QIODevice::ReadOnly));
        write(name, in.readAll().replace("FMP4", "ZQX9"));
    };
    if (kind == "random") {
        QByteArray bytes(64 * 1024, '\0');
        QRandomGenerator generator(7);
        for (char& c : bytes)
            c = char(generator.bounded(256));
        write("noise.avi", bytes);
    } else if (kind == "text") {
        write("notes.avi", "These are not the frames you are looking for.\n");
    } else if (kind == "empty") {
        write("empty.avi", {});
    } else if (kind == "nomoov") {
        QFile in(m_clips.path("clip.mp4"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        const qsizetype moov = bytes.indexOf("moov");
        QVERIFY(moov > 0);
        write("nomoov.mp4", bytes.left(moov - 4));
    } else if (kind == "badcodec") {
        patched("video-only.avi", "badcodec.avi");
    } else if (kind == "badcodec-av") {
        patched("short.avi", "badcodec-av.avi");
    } else if (kind == "directory") {
        path = dir + "/folder.avi";
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!m_clips.path("short.avi").isEmpty()); // something the player could play inside
        QVERIFY(QFile::copy(m_clips.path("short.avi"), path + "/inside.avi"));
    } else if (kind == "missing") {
        path = dir + "/not-there.avi";
    } else if (kind == "sdp") {
        write("stream.avi", SessionDescription(TestPort()));
    } else if (kind == "absurd index") {
        write("index.mp4", MediaFactory::mp4ClaimingSamples(1u << 26, 1u << 26, 1u << 26));
    } else if (kind == "init segment") {
        // Written as fragments, then cut before the first one: what is left
        // declares a video track and holds none of its samples.
        const MediaFactory::Made made = MediaFactory::makeClip(
            dir, "fragments.mp4",
            MediaFactory::testPattern(1) +
                QStringList{"-an", "-c:v", "mpeg4", "-movflags", "frag_keyframe+empty_moov"});
        QVERIFY2(made.ok(), qPrintable(made.error));
        QFile in(made.path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const qsizetype fragment = bytes.indexOf("moof");
        QVERIFY(fragment > 4);
        write("init.mp4", bytes.left(fragment - 4));
    } else if (kind.startsWith("zero.")) {
        const MediaFactory::Made made = MediaFactory::makeClip(
            dir, kind,
            MediaFactory::testPattern(1) + QStringList{"-frames:v", "0", "-c:v", "mpeg4"});
        QVERIFY2(made.ok(), qPrintable(made.error));
        path = made.path;
    }
    if (QTest::currentTestFailed())
        return;

    const QStringList socketsBefore = OwnNetworkSockets();
    MovieStage stage;
    QSignalSpy opened(stage.movie, &TActiveMovie::OnOpenComplete);
    QSignalSpy failed(stage.movie, &TActiveMovie::OnError);
    stage.movie->SetFileName(path);
    const bool refused = failed.wait(EventWaitMs);
    // Nothing reached the network, refused or not.
    QCOMPARE(OwnNetworkSockets(), socketsBefore);
    QVERIFY(refused);
    const QList<QVariant> error = failed.first();
    QVERIFY(!error.at(1).toString().isEmpty());
    QVERIFY2(error.at(1).toString().contains(QFileInfo(path).fileName()),
             qPrintable(error.at(1).toString()));
    QVERIFY(!error.at(2).toString().isEmpty());
    QCOMPARE(stage.movie->CurrentState(), int(TActiveMovie::Stopped));

    // The control takes the next file as if nothing had happened, and the
    // failed one reports nothing more.
    QVERIFY(openMedia(stage.movie, m_clips.path("short.avi")));
    QCOMPARE(stage.movie->size(), QSize(320, 240));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(opened.count(), 1);
}

void TestMovieEngine::onlyTheLastFileAnswers_data() {
    QTest::addColumn<QString>("first");
    QTest::newRow("after a sound file") << "tone.wav";
    QTest::newRow("after a missing file") << "missing";
    QTest::newRow("after a folder") << "folder";
}

void TestMovieEngine::onlyTheLastFileAnswers() {
    // A file given before the previous one has answered replaces it: only the
    // last one reports, once.
    QFETCH(QString, first);
    QString firstPath = m_clips.dir() + "/" + first;
    if (first == "tone.wav")
        firstPath = m_clips.path(first);
    else if (first == "folder")
        QVERIFY(QDir().mkpath(firstPath));
    const QString last = m_clips.path("short.avi");
    MovieStage stage;
    QSignalSpy opened(stage.movie, &TActiveMovie::OnOpenComplete);
    QSignalSpy failed(stage.movie, &TActiveMovie::OnError);
    stage.movie->SetFileName(firstPath);
    stage.movie->SetFileName(last);
    QVERIFY(opened.wait(EventWaitMs));
    QCOMPARE(stage.movie->FileName(), last);
    QCOMPARE(stage.movie->size(), QSize(320, 240));
    QVERIFY(qAbs(stage.movie->Duration() - 2.0) < 0.1);
    // Nothing more comes, from either file: what the first file had to say
    // came before the last one opened, and the last one stands paused.
    QVERIFY(HoldsFor(300, [&] { return opened.count() == 1 && failed.count() == 0; }));
}

void TestMovieEngine::opensOddFileNames() {
    const QString name = QString::fromUtf8("a \"quoted\" 'name' with blanks; Ünïcødé 日本.avi");
    const QString path = m_clips.dir() + "/" + name;
    QVERIFY(QFile::copy(m_clips.path("short.avi"), path));
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, path));
    QCOMPARE(stage.movie->size(), QSize(320, 240));
    QCOMPARE(stage.movie->FileName(), path);
}

void TestMovieEngine::truncatedMp4PlaysToItsEnd() {
    // The index sits before the media data, so cutting the file leaves a
    // playable first part.
    QFile in(m_clips.path("faststart.mp4"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString path = m_clips.dir() + "/truncated.mp4";
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2));
    out.close();

    MovieStage stage;
    QSignalSpy failed(stage.movie, &TActiveMovie::OnError);
    QVERIFY(openMedia(stage.movie, path));
    stage.movie->SetRate(2.0);
    stage.movie->Run();
    QCOMPARE(stage.movie->CurrentState(), int(TActiveMovie::Running));
    QTRY_COMPARE_WITH_TIMEOUT(stage.movie->CurrentState(), int(TActiveMovie::Stopped), EventWaitMs);
    QVERIFY(stage.movie->CurrentPosition() > 1.0);
    QCOMPARE(failed.count(), 0);
}

void TestMovieEngine::playsWithoutSoundServer() {
    // With no sound server the player still plays sound-only media (on its
    // null output), at the pace of the clock.
    ScopedEnv noServer("PULSE_SERVER", "unix:/nonexistent/vistrel-no-server");
    MovieStage stage;
    QVERIFY(openMedia(stage.movie, m_clips.path("tone.wav")));
    stage.movie->Run();
    QTRY_VERIFY_WITH_TIMEOUT(stage.movie->CurrentPosition() > 0.5, EventWaitMs);
}

int main(int argc, char** argv) {
    return runOnEachView<TestMovieEngine>(argc, argv);
}
#include "tst_movie_engine.moc"
