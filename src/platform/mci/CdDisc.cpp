#include "platform/mci/CdDisc.h"

#include "platform/VistrelError.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

// libcdio reports why an image or a drive failed only through its log. Keep
// the last warning of this thread for the error text, and keep libcdio from
// writing to the terminal.
thread_local QString t_cdioMessage;

void cdioLog(cdio_log_level_t level, const char* message) {
    if (level >= CDIO_LOG_WARN && message)
        t_cdioMessage = QString::fromLocal8Bit(message).trimmed();
}

void installCdioLog() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(&cdioLog); });
}

QString lastCdioMessage() {
    return t_cdioMessage.isEmpty() ? QStringLiteral("the image is not valid") : t_cdioMessage;
}

[[noreturn]] void fail(const QString& message) {
    throw EMCIDeviceError(message);
}

// The largest sheet (CUE or TOC) we read: real ones are a few kilobytes.
constexpr qint64 MaxSheetBytes = 1 << 20;

QString readSheet(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(
            QStringLiteral("The disc image \"%1\" cannot be read: %2.").arg(path, f.errorString()));
    if (f.size() > MaxSheetBytes)
        fail(QStringLiteral("The disc image \"%1\" is not a valid CUE or TOC sheet.").arg(path));
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Sheets written on other systems are often in a legacy code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The data file a sheet names, looked for in the sheet's folder: a relative
// name below it, or the bare file name of an absolute one (sheets made on
// another machine name their own paths). It must be a plain, readable file.
QString resolveDataFile(const QString& sheetPath, const QString& named) {
    const QFileInfo sheet(sheetPath);
    const QDir folder = sheet.absoluteDir();
    QString name = named;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name[1] == QLatin1Char(':')))
        name = name.section(QLatin1Char('/'), -1);
    name = QDir::cleanPath(name);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.startsWith(QLatin1String("../")))
        fail(QStringLiteral("The disc image \"%1\" names the file \"%2\", which is outside its "
                            "folder.")
                 .arg(sheet.fileName(), named));
    QFileInfo data(folder.filePath(name));
    if (!data.exists()) {
        // Sheets from systems that ignore case often differ in case only.
        const QDir dataDir = data.absoluteDir();
        const QStringList entries = dataDir.entryList(QDir::Files | QDir::Hidden);
        for (const QString& entry : entries) {
            if (entry.compare(data.fileName(), Qt::CaseInsensitive) == 0) {
                data = QFileInfo(dataDir.filePath(entry));
                break;
            }
        }
    }
    if (!data.exists())
        fail(QStringLiteral("The disc image \"%1\" names the file \"%2\", which is missing.")
                 .arg(sheet.fileName(), named));
    if (!data.isFile())
        fail(QStringLiteral("The disc image \"%1\" names \"%2\", which is not a plain file.")
                 .arg(sheet.fileName(), named));
    if (!data.isReadable())
        fail(QStringLiteral("The data file \"%1\" of the disc image \"%2\" cannot be read.")
                 .arg(named, sheet.fileName()));
    return data.absoluteFilePath();
}

// A copy of a sheet in a private folder, with its data files linked in under
// plain names. libcdio's CUE driver always opens "<cue name>.bin" whatever
// the sheet's FILE line says, and its TOC driver looks for data files in the
// working directory; in the private folder both find the right files, and
// no name with spaces, quotes or other letters ever reaches libcdio.
class StagedImage {
public:
    bool valid() const { return m_dir.isValid(); }
    QString sheetPath() const { return m_sheetPath; }

    static std::unique_ptr<StagedImage> forCue(const QString& cuePath);
    static std::unique_ptr<StagedImage> forToc(const QString& tocPath);

private:
    StagedImage() : m_dir(QDir::tempPath() + QStringLiteral("/vistrel-cd-XXXXXX")) {}
    QString link(const QString& target, const QString& name);
    void writeSheet(const QString& name, const QString& text);

    QTemporaryDir m_dir;
    QString m_sheetPath;
};

QString StagedImage::link(const QString& target, const QString& name) {
    const QString path = m_dir.filePath(name);
    if (!QFile::link(target, path))
        fail(QStringLiteral("The disc image cannot be prepared in \"%1\".").arg(m_dir.path()));
    return path;
}

void StagedImage::writeSheet(const QString& name, const QString& text) {
    m_sheetPath = m_dir.filePath(name);
    QFile f(m_sheetPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        fail(QStringLiteral("The disc image cannot be prepared in \"%1\".").arg(m_dir.path()));
}

std::unique_ptr<StagedImage> StagedImage::forCue(const QString& cuePath) {
    const QString text = readSheet(cuePath);
    const QString shown = QFileInfo(cuePath).fileName();
    // FILE "name" TYPE, or FILE name TYPE without quotes.
    static const QRegularExpression fileLine(
        QString::fromLatin1(R"re(^\s*FILE\s+(?:"(.*)"|(\S+))\s*(\S*)\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    QString dataFile;
    for (QString& line : lines) {
        const QRegularExpressionMatch m = fileLine.match(line);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        const QString type = m.captured(3).toUpper();
        if (type != QLatin1String("BINARY"))
            fail(QStringLiteral("The disc image \"%1\" keeps its audio in a %2 file; only BINARY "
                                "images can be played.")
                     .arg(shown, type.isEmpty() ? QStringLiteral("untyped") : type));
        const QString resolved = resolveDataFile(cuePath, name);
        if (!dataFile.isEmpty() && dataFile != resolved)
            fail(QStringLiteral("The disc image \"%1\" is split over several files, which is not "
                                "supported.")
                     .arg(shown));
        dataFile = resolved;
        line = QStringLiteral("FILE \"disc.bin\" BINARY");
    }
    if (dataFile.isEmpty())
        fail(QStringLiteral("The disc image \"%1\" names no data file.").arg(shown));

    std::unique_ptr<StagedImage> staged(new StagedImage);
    if (!staged->valid())
        fail(QStringLiteral("The disc image cannot be prepared: no temporary folder."));
    staged->link(dataFile, QStringLiteral("disc.bin"));
    staged->writeSheet(QStringLiteral("disc.cue"), lines.join(QStringLiteral("\r\n")));
    return staged;
}

std::unique_ptr<StagedImage> StagedImage::forToc(const QString& tocPath) {
    QString text = readSheet(tocPath);
    std::unique_ptr<StagedImage> staged(new StagedImage);
    if (!staged->valid())
        fail(QStringLiteral("The disc image cannot be prepared: no temporary folder."));
    // FILE, AUDIOFILE and DATAFILE name the data; everything else is kept.
    static const QRegularExpression fileRef(
        QString::fromLatin1(R"re(^(\s*(?:FILE|AUDIOFILE|DATAFILE)\s+)"((?:[^"\\]|\\.)*)")re"),
        QRegularExpression::MultilineOption);
    QHash<QString, QString> linked;
    QString out;
    qsizetype last = 0;
    for (auto it = fileRef.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString name = m.captured(2);
        name.replace(QLatin1String("\\\""), QLatin1String("\""))
            .replace(QLatin1String("\\\\"), QLatin1String("\\"));
        const QString resolved = resolveDataFile(tocPath, name);
        QString& path = linked[resolved];
        if (path.isEmpty())
            path = staged->link(resolved, QStringLiteral("data%1.bin").arg(linked.size()));
        out += text.mid(last, m.capturedStart(0) - last) + m.captured(1) + QLatin1Char('"') + path +
               QLatin1Char('"');
        last = m.capturedEnd(0);
    }
    out += text.mid(last);
    staged->writeSheet(QStringLiteral("disc.toc"), out);
    return staged;
}

bool isBlockDevice(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

// The sense code of the drive's last command: 0x3A no medium, 0x04 not ready.
int lastSenseCode(const CdIo_t* cdio) {
    cdio_mmc_request_sense_t* sense = nullptr;
    int code = -1;
    if (mmc_last_cmd_sense(cdio, &sense) > 0 && sense)
        code = sense->asc;
    std::free(sense);
    return code;
}

constexpr int SenseNoMedium = 0x3A;
constexpr int SenseNotReady = 0x04;

} // namespace

struct CdDisc::Private {
    QString source;
    bool image = false;
    std::unique_ptr<StagedImage> staged;
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* drive = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    lsn_t origin = 0;
    QVector<Track> tracks;
    qint64 length = 0;
    qint64 paranoiaNext = -1;

    // One command at a time reaches the drive: the reader and the watcher
    // share the handle.
    mutable std::mutex ioMutex;

    // Drives only: a thread watches the tray, so trayOpen() never waits.
    std::thread watcher;
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool watchQuit = false;
    std::atomic<bool> trayOpen{false};

    ~Private();
    // How the source is named in messages: an image by its file name.
    QString shownName() const { return image ? QFileInfo(source).fileName() : source; }
    void openDrive();
    void readToc();
    void startParanoia();
    bool pollTrayOpen();
    void watch();
    int readAudio(qint64 pos, int16_t* out, int n);
};

CdDisc::Private::~Private() {
    if (watcher.joinable()) {
        {
            std::lock_guard lock(watchMutex);
            watchQuit = true;
        }
        watchWake.notify_all();
        watcher.join();
    }
    if (paranoia)
        cdio_paranoia_free(paranoia);
    if (drive)
        cdio_cddap_close_no_free_cdio(drive);
    if (cdio)
        cdio_destroy(cdio);
}

void CdDisc::Private::openDrive() {
    const QByteArray dev = QFile::encodeName(source);
    cdio = cdio_open(dev.constData(), DRIVER_DEVICE);
    if (!cdio) {
        const QString why = t_cdioMessage.isEmpty() ? QStringLiteral("it is busy or not a CD drive")
                                                    : t_cdioMessage;
        fail(QStringLiteral("The CD drive \"%1\" cannot be opened: %2.").arg(source, why));
    }
    if (mmc_get_tray_status(cdio) == 1)
        fail(QStringLiteral("The tray of the CD drive \"%1\" is open.").arg(source));
    // A disc just put in takes a few seconds to spin up; wait for it, but
    // not for ever.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (mmc_test_unit_ready(cdio, 1000) == DRIVER_OP_SUCCESS)
            break;
        const int sense = lastSenseCode(cdio);
        if (sense == SenseNoMedium)
            fail(QStringLiteral("There is no disc in the CD drive \"%1\".").arg(source));
        if (sense != SenseNotReady)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

void CdDisc::Private::readToc() {
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        fail(image
                 ? QStringLiteral("The disc image \"%1\" has no tracks.").arg(shownName())
                 : QStringLiteral("There is no readable disc in the CD drive \"%1\".").arg(source));
    const int last = first + count - 1;
    int lastAudio = -1;
    for (int t = first; t <= last; ++t) {
        if (cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO)
            lastAudio = t;
    }
    if (lastAudio < 0)
        fail(image ? QStringLiteral("The disc image \"%1\" has no audio tracks.").arg(shownName())
                   : QStringLiteral("The disc in the CD drive \"%1\" has no audio tracks.")
                         .arg(source));
    origin = cdio_get_track_lsn(cdio, first);
    for (int t = first; t <= lastAudio; ++t) {
        const lsn_t start = cdio_get_track_lsn(cdio, track_t(t));
        const bool dataFollows =
            t < last && cdio_get_track_format(cdio, track_t(t + 1)) != TRACK_FORMAT_AUDIO;
        lsn_t end =
            cdio_get_track_lsn(cdio, t < last ? track_t(t + 1) : track_t(CDIO_CDROM_LEADOUT_TRACK));
        // On an enhanced CD the data session follows the last audio track
        // after a lead-out and lead-in of 11400 frames that hold no audio.
        if (t == lastAudio && dataFollows && end - start > 11400)
            end -= 11400;
        if (start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN || end < start)
            fail(
                QStringLiteral("The table of contents of \"%1\" cannot be read.").arg(shownName()));
        Track track;
        track.start = start - origin;
        track.length = end - start;
        track.audio = cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO;
        tracks.append(track);
    }
    length = tracks.last().start + tracks.last().length;
}

void CdDisc::Private::startParanoia() {
    drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!drive || cdio_cddap_open(drive) != 0)
        fail(QStringLiteral("The audio on \"%1\" cannot be read.").arg(shownName()));
    paranoia = cdio_paranoia_init(drive);
    if (!paranoia)
        fail(QStringLiteral("The audio on \"%1\" cannot be read.").arg(shownName()));
    // Verify reads, but skip what cannot be read after retries rather than
    // stall on a scratch.
    cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
}

// A tray that is open, or a drive without a medium, counts as open.
bool CdDisc::Private::pollTrayOpen() {
    std::lock_guard lock(ioMutex);
    if (mmc_get_tray_status(cdio) == 1)
        return true;
    if (mmc_test_unit_ready(cdio, 1000) == DRIVER_OP_SUCCESS)
        return false;
    return lastSenseCode(cdio) == SenseNoMedium;
}

void CdDisc::Private::watch() {
    std::unique_lock lock(watchMutex);
    while (!watchQuit) {
        lock.unlock();
        trayOpen = pollTrayOpen();
        lock.lock();
        watchWake.wait_for(lock, std::chrono::milliseconds(500), [this] { return watchQuit; });
    }
}

QString CdDisc::defaultSource() {
    const QString env = qEnvironmentVariable("VISTREL_CD_DEVICE");
    if (!env.isEmpty())
        return env;
    installCdioLog();
    char* dev = cdio_get_default_device(nullptr);
    if (!dev)
        fail(QStringLiteral("No CD drive found."));
    const QString source = QFile::decodeName(dev);
    cdio_free(dev);
    return source;
}

CdDisc::CdDisc(const QString& source, ReadMethod method) : d(std::make_unique<Private>()) {
    installCdioLog();
    t_cdioMessage.clear();
    d->source = source;
    const QFileInfo info(source);
    if (!info.exists())
        fail(QStringLiteral("No CD drive or disc image found at \"%1\".").arg(source));
    const QString suffix = info.suffix().toLower();
    if (isBlockDevice(source)) {
        d->openDrive();
    } else if (!info.isFile()) {
        fail(QStringLiteral("\"%1\" is not a CD drive or a disc image.").arg(source));
    } else {
        d->image = true;
        driver_id_t driver = DRIVER_UNKNOWN;
        QByteArray path = QFile::encodeName(source);
        if (suffix == QLatin1String("cue")) {
            d->staged = StagedImage::forCue(source);
            driver = DRIVER_BINCUE;
        } else if (suffix == QLatin1String("toc")) {
            d->staged = StagedImage::forToc(source);
            driver = DRIVER_CDRDAO;
        } else if (suffix == QLatin1String("nrg")) {
            driver = DRIVER_NRG;
        } else {
            fail(QStringLiteral("\"%1\" is not a CD drive or a disc image (CUE, TOC or NRG).")
                     .arg(info.fileName()));
        }
        if (d->staged)
            path = QFile::encodeName(d->staged->sheetPath());
        d->cdio = cdio_open(path.constData(), driver);
        if (!d->cdio)
            fail(QStringLiteral("The disc image \"%1\" cannot be read: %2.")
                     .arg(info.fileName(), lastCdioMessage()));
    }
    d->readToc();
    const bool paranoia =
        method == ReadMethod::Paranoia || (method == ReadMethod::Auto && !d->image);
    if (paranoia)
        d->startParanoia();
    if (!d->image)
        d->watcher = std::thread([p = d.get()] { p->watch(); });
}

CdDisc::~CdDisc() = default;

QString CdDisc::source() const {
    return d->source;
}

bool CdDisc::isImage() const {
    return d->image;
}

const QVector<CdDisc::Track>& CdDisc::tracks() const {
    return d->tracks;
}

qint64 CdDisc::length() const {
    return d->length;
}

bool CdDisc::trayOpen() const {
    return d->trayOpen;
}

int CdDisc::read(qint64 pos, int16_t* out, int frames) {
    if (pos < 0 || frames <= 0)
        return -1;
    if (pos >= d->length)
        return 0;
    const Track* track = nullptr;
    for (const Track& t : d->tracks) {
        if (pos >= t.start && pos < t.start + t.length)
            track = &t;
    }
    if (!track)
        return -1;
    const int n = int(std::min<qint64>(frames, track->start + track->length - pos));
    if (!track->audio) {
        std::memset(out, 0, size_t(n) * BytesPerFrame);
        return n;
    }
    const int done = d->readAudio(pos, out, n);
    // A read that fails on a drive is most often a tray opened under it:
    // look now rather than at the watcher's next round.
    if (done < 0 && !d->image)
        d->trayOpen = d->pollTrayOpen();
    return done;
}

int CdDisc::Private::readAudio(qint64 pos, int16_t* out, int n) {
    std::lock_guard lock(ioMutex);
    const lsn_t lsn = lsn_t(origin + pos);
    if (!paranoia) {
        if (cdio_read_audio_sectors(cdio, out, lsn, uint32_t(n)) != DRIVER_OP_SUCCESS)
            return -1;
        // Audio sectors hold little-endian samples.
        qFromLittleEndian<qint16>(out, qsizetype(n) * SamplesPerFrame * 2, out);
        return n;
    }
    if (pos != paranoiaNext)
        cdio_paranoia_seek(paranoia, int32_t(lsn), SEEK_SET);
    int done = 0;
    for (; done < n; ++done) {
        const int16_t* sector = cdio_paranoia_read_limited(paranoia, nullptr, 5);
        if (!sector)
            break;
        std::memcpy(out + size_t(done) * SamplesPerFrame * 2, sector, BytesPerFrame);
    }
    paranoiaNext = done == n ? pos + n : -1;
    return done > 0 ? done : -1;
}
