// The checks made on a file's content before the media engine is given it.
#include "platform/MediaFile.h"
#include "support/MediaFactory.h"
#include "support/NetworkSockets.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs MediaContentProblem() over real clips, hand-built MP4 indexes and short texts, and checks
// the reason it gives for refusing a file. Two clips are made once in a shared temporary folder,
// before the table that names them is built. Each row supplies either raw bytes or a clip, cut
// short if asked; the test writes them to one fixed file name and examines that file. A row
// without a problem must give a null string, and the others need only match the start of the
// answer.
class TestMediaFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void content_data();
    void content();

private:
    QTemporaryDir m_dir;
    QString m_mp4;
    QString m_faststart;
};

namespace {
// 1u << 26 is 67108864, the number the expected messages spell out; change one and the other must
// follow.
constexpr quint32 Absurd = 1u << 26; // about 67 million
} // namespace

// Qt Test runs this before content_data(), so the clip paths are set when the rows copy them. A
// failed check here keeps the rows from running at all.
void TestMediaFile::initTestCase() {
    QVERIFY(m_dir.isValid());
    const MediaFactory::Made mp4 =
        MediaFactory::makeVideoClip(m_dir.path(), QStringLiteral("clip.mp4"), 2,
                                    {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                     QStringLiteral("-c:a"), QStringLiteral("aac")},
                                    {160, 120});
    QVERIFY2(mp4.ok(), qPrintable(mp4.error));
    m_mp4 = mp4.path;
    const MediaFactory::Made faststart = MediaFactory::makeVideoClip(
        m_dir.path(), QStringLiteral("faststart.mp4"), 2,
        {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"),
         QStringLiteral("pcm_s16be"), QStringLiteral("-f"), QStringLiteral("mov"),
         QStringLiteral("-movflags"), QStringLiteral("+faststart")},
        {160, 120});
    QVERIFY2(faststart.ok(), qPrintable(faststart.error));
    m_faststart = faststart.path;
}

void TestMediaFile::content_data() {
    // Null and empty differ here: a default QByteArray() selects the clip, while QByteArray("") is
    // real content of no bytes.
    QTest::addColumn<QByteArray>("bytes"); // null: the clip named by `clip`
    QTest::addColumn<QString>("clip");
    QTest::addColumn<qint64>("keep");     // bytes of the clip kept; 0: all
    QTest::addColumn<QString>("problem"); // empty: none
    const QString none;
    QTest::newRow("ffmpeg's MP4") << QByteArray() << m_mp4 << qint64(0) << none;
    // Cut after its index: the index claims samples whose data is gone.
    QTest::newRow("QuickTime with PCM sound, cut in half")
        << QByteArray() << m_faststart << QFileInfo(m_faststart).size() / 2 << none;
    QTest::newRow("small sane index")
        << MediaFactory::mp4ClaimingSamples(8, 8, 8) << none << qint64(0) << none;
    QTest::newRow("sizes for 67 million samples")
        << MediaFactory::mp4ClaimingSamples(Absurd, 8, 8) << none << qint64(0)
        << "its index claims 67108864 samples";
    QTest::newRow("times of 67 million samples")
        << MediaFactory::mp4ClaimingSamples(8, Absurd, 8) << none << qint64(0)
        << "its index claims 67108864 samples";
    QTest::newRow("a chunk of 67 million samples")
        << MediaFactory::mp4ClaimingSamples(8, 8, Absurd) << none << qint64(0)
        << "its index claims 67108864 samples";
    // With three oversized claims the same message is expected as with one, so one bad table is
    // enough for the refusal.
    QTest::newRow("every table lies") << MediaFactory::mp4ClaimingSamples(Absurd, Absurd, Absurd)
                                      << none << qint64(0) << "its index claims 67108864 samples";
    QTest::newRow("session description") << SessionDescription(5004) << none << qint64(0)
                                         << "it is a session description of a network stream";
    QTest::newRow("connection line alone")
        << QByteArray("s=x\nc=IN IP6 ::\nm=video 5006 RTP/AVP 96\n") << none << qint64(0)
        << "it is a session description of a network stream";
    // QByteArray("") is empty but not null, so content() writes an empty file instead of trying to
    // open a clip.
    QTest::newRow("empty") << QByteArray("") << none << qint64(0) << "the file is empty";
    QTest::newRow("text") << QByteArray("cIN IP4 is not a connection line\nv=1\n") << none
                          << qint64(0) << none;
}

void TestMediaFile::content() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, clip);
    QFETCH(qint64, keep);
    QFETCH(QString, problem);
    // isNull(), not isEmpty(): the "empty" row would otherwise try to open a clip with no name.
    if (bytes.isNull()) {
        QFile in(clip);
        QVERIFY(in.open(QIODevice::ReadOnly));
        bytes = keep > 0 ? in.read(keep) : in.readAll();
    }
    // The rows share this path, so Truncate is needed to drop what a longer earlier row left
    // behind.
    const QString path = m_dir.filePath(QStringLiteral("case.mp4"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    const QString found = MediaContentProblem(path);
    if (problem.isEmpty())
        QVERIFY2(found.isNull(), qPrintable(found));
    else
        QVERIFY2(found.startsWith(problem), qPrintable(found));
}

QTEST_MAIN(TestMediaFile)
#include "tst_mediafile.moc"
