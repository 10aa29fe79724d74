#include "platform/mci/CdDisc.h"

#include "platform/VistrelError.h"
#include "platform/mci/DiscSheet.h"
#include "platform/mci/DriverChoice.h"
#include "platform/mci/MciLog.h"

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
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

QByteArray readSheet(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EMCIDeviceError(
            QStringLiteral("The disc image \"%1\" cannot be read: %2.").arg(path, f.errorString()));
    if (f.size() > DiscSheet::MaxSheetBytes)
        throw EMCIDeviceError(
            QStringLiteral("The disc image \"%1\" is not a valid CUE or TOC sheet.")
                .arg(QFileInfo(path).fileName()));
    return f.read(DiscSheet::MaxSheetBytes);
}

bool isPlainFile(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}
bool existsAtAll(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// A name as a sheet spells it, made relative to the sheet's folder; empty
// when it leads out of the folder.
QByteArray insideFolder(QByteArray name) {
    // Sheets made on another machine name their own paths: keep the file name.
    if (name.startsWith('/') || (name.size() > 1 && name[1] == ':'))
        name = name.mid(name.lastIndexOf('/') + 1);
    QList<QByteArray> parts;
    for (const QByteArray& part : name.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return QByteArray();
        parts.append(part);
    }
    return parts.join('/');
}

// The data file a sheet names, looked for in the sheet's folder: a relative
// name below it, or the bare file name of an absolute one. Names are bytes,
// as on the disk: a sheet in a legacy code page names files that are not
// UTF-8. It must be a plain, readable file. Returns its path.
QByteArray resolveDataFile(const QString& sheetPath, const QByteArray& named) {
    const QFileInfo sheet(sheetPath);
    const QByteArray folder = QFile::encodeName(sheet.absolutePath()) + '/';
    const QString shownNamed = DiscSheet::ShownName(named);
    // The name as it stands (on Linux a backslash is a letter of a name),
    // then with backslashes as separators; and each in UTF-8 when the sheet
    // was in Latin-1.
    QList<QByteArray> names;
    names.append(named);
    if (named.contains('\\'))
        names.append(QByteArray(named).replace('\\', '/'));
    if (DiscSheet::ShownName(named).toUtf8() != named) {
        for (qsizetype i = 0, n = names.size(); i < n; ++i)
            names.append(QString::fromLatin1(names[i]).toUtf8());
    }
    QByteArray found;
    bool outside = true;
    for (const QByteArray& name : std::as_const(names)) {
        const QByteArray inside = insideFolder(name);
        if (inside.isEmpty())
            continue;
        outside = false;
        if (existsAtAll(folder + inside)) {
            found = folder + inside;
            break;
        }
    }
    if (outside)
        throw EMCIDeviceError(
            QStringLiteral("The disc image \"%1\" names the file \"%2\", which is outside its "
                           "folder.")
                .arg(sheet.fileName(), shownNamed));
    if (found.isEmpty()) {
        // Sheets from systems that ignore case often differ in case only.
        const QByteArray inside =
            insideFolder(names.size() > 1 && named.contains('\\') ? names[1] : named);
        const qsizetype slash = inside.lastIndexOf('/');
        const QByteArray dir = folder + (slash < 0 ? QByteArray() : inside.left(slash + 1));
        const QByteArray base = inside.mid(slash + 1).toLower();
        if (DIR* listing = ::opendir(dir.constData())) {
            while (const dirent* entry = ::readdir(listing)) {
                if (QByteArray(entry->d_name).toLower() == base) {
                    found = dir + entry->d_name;
                    break;
                }
            }
            ::closedir(listing);
        }
    }
    if (found.isEmpty())
        throw EMCIDeviceError(
            QStringLiteral("The disc image \"%1\" names the file \"%2\", which is missing.")
                .arg(sheet.fileName(), shownNamed));
    if (!isPlainFile(found))
        throw EMCIDeviceError(
            QStringLiteral("The disc image \"%1\" names \"%2\", which is not a plain file.")
                .arg(sheet.fileName(), shownNamed));
    if (::access(found.constData(), R_OK) != 0)
        throw EMCIDeviceError(
            QStringLiteral("The data file \"%1\" of the disc image \"%2\" cannot be read.")
                .arg(shownNamed, sheet.fileName()));
    return found;
}

qint64 fileSize(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

} // namespace

namespace {

// Each staging folder holds a file that names its owner: the process id and
// the process's start time (a process id alone may have gone to another
// process since).
const QString StagingPrefix = QStringLiteral("vistrel-cd-");
const char OwnerFileName[] = "owner";

// When a process started, in clock ticks after boot (field 22 of its stat
// file); -1 when there is no such process.
qint64 processStart(qint64 pid) {
    const int fd = ::open(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    QByteArray stat(4096, '\0');
    const ssize_t got = ::read(fd, stat.data(), size_t(stat.size()));
    ::close(fd);
    stat.truncate(got > 0 ? got : 0);
    // The name, field 2, is in parentheses and may hold anything: count the
    // fields from its end, from field 3 on.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    bool ok = false;
    const qint64 start = fields.size() > 19 ? fields[19].toLongLong(&ok) : -1;
    return ok ? start : -1;
}

QByteArray ownerText(qint64 pid, qint64 start) {
    return "vistrel-cd " + QByteArray::number(pid) + ' ' + QByteArray::number(start) + '\n';
}

// A folder of ours whose owner is gone: it holds the owner file we write,
// and that names a process that has ended (or whose id another process now
// has).
bool ownerGone(const QByteArray& folder) {
    QFile f(QFile::decodeName(folder + '/' + OwnerFileName));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> words = f.read(64).trimmed().split(' ');
    bool pidOk = false;
    bool startOk = false;
    const qint64 pid = words.size() == 3 ? words[1].toLongLong(&pidOk) : 0;
    const qint64 start = words.size() == 3 ? words[2].toLongLong(&startOk) : 0;
    if (words.size() != 3 || words[0] != "vistrel-cd" || !pidOk || !startOk || pid <= 0 ||
        start < 0 || ownerText(pid, start).trimmed() != words.join(' '))
        return false;
    return processStart(pid) != start;
}

// Removes a staging folder: its files and links, and then the folder. One
// holding anything we never put in one (a folder) is left alone.
bool removeStaging(const QByteArray& folder) {
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return false;
    QList<QByteArray> entries;
    bool ours = true;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::lstat((folder + '/' + name).constData(), &st) != 0 || S_ISDIR(st.st_mode))
            ours = false;
        entries.append(name);
    }
    ::closedir(listing);
    if (!ours)
        return false;
    // The owner file goes last: a folder left half removed is still known.
    for (const QByteArray& name : std::as_const(entries)) {
        if (name != OwnerFileName)
            ::unlink((folder + '/' + name).constData());
    }
    ::unlink((folder + '/' + OwnerFileName).constData());
    return ::rmdir(folder.constData()) == 0;
}

} // namespace

// A copy of a sheet in a private folder, with its data files linked in under
// plain names. libcdio's CUE driver always opens "<cue name>.bin" whatever
// the sheet's FILE line says, and its TOC driver looks for data files in the
// working directory; in the private folder both find the right files, and
// no name with spaces, quotes or other letters ever reaches libcdio.
class StagedImage {
public:
    bool valid() const { return m_dir.isValid(); }
    QString sheetPath() const { return m_sheetPath; }
    QString path() const { return m_dir.path(); }

    static std::unique_ptr<StagedImage> forCue(const QString& cuePath);
    static std::unique_ptr<StagedImage> forToc(const QString& tocPath);

private:
    StagedImage() : m_dir(QDir::tempPath() + QLatin1Char('/') + StagingPrefix + "XXXXXX") {}
    // A new staging folder, with the file that names this process its owner.
    static std::unique_ptr<StagedImage> create();
    QByteArray link(const QByteArray& target, const QString& name);
    void writeFile(const QString& name, const QByteArray& text);
    void writeSheet(const QString& name, const QByteArray& text);

    QTemporaryDir m_dir;
    QString m_sheetPath;
};

std::unique_ptr<StagedImage> StagedImage::create() {
    std::unique_ptr<StagedImage> staged(new StagedImage);
    if (!staged->valid())
        throw EMCIDeviceError(
            QStringLiteral("The disc image cannot be prepared: no temporary folder."));
    // Without its start time the owner could not be told from a process
    // that got its id later: such a folder is never removed by another run.
    const qint64 pid = ::getpid();
    const qint64 start = processStart(pid);
    if (start >= 0)
        staged->writeFile(QString::fromLatin1(OwnerFileName), ownerText(pid, start));
    return staged;
}

QByteArray StagedImage::link(const QByteArray& target, const QString& name) {
    const QByteArray path = QFile::encodeName(m_dir.filePath(name));
    if (::symlink(target.constData(), path.constData()) != 0)
        throw EMCIDeviceError(
            QStringLiteral("The disc image cannot be prepared in \"%1\".").arg(m_dir.path()));
    return path;
}

void StagedImage::writeFile(const QString& name, const QByteArray& text) {
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
        throw EMCIDeviceError(
            QStringLiteral("The disc image cannot be prepared in \"%1\".").arg(m_dir.path()));
}

void StagedImage::writeSheet(const QString& name, const QByteArray& text) {
    writeFile(name, text);
    m_sheetPath = m_dir.filePath(name);
}

std::unique_ptr<StagedImage> StagedImage::forCue(const QString& cuePath) {
    const QString shown = QFileInfo(cuePath).fileName();
    const DiscSheet::Sheet sheet = DiscSheet::ReadCue(readSheet(cuePath));
    if (!sheet.error.isEmpty())
        throw EMCIDeviceError(QStringLiteral("The disc image \"%1\" is not a valid CUE sheet: %2.")
                                  .arg(shown, sheet.error));
    QByteArray dataFile;
    for (const DiscSheet::FileRef& ref : sheet.files) {
        if (ref.type != "BINARY")
            throw EMCIDeviceError(
                QStringLiteral("The disc image \"%1\" keeps its audio in a %2 file; only BINARY "
                               "images can be played.")
                    .arg(shown, ref.type.isEmpty() ? QStringLiteral("untyped")
                                                   : DiscSheet::ShownName(ref.type)));
        const QByteArray resolved = resolveDataFile(cuePath, ref.name);
        if (!dataFile.isEmpty() && dataFile != resolved)
            throw EMCIDeviceError(
                QStringLiteral("The disc image \"%1\" is split over several files, which is not "
                               "supported.")
                    .arg(shown));
        dataFile = resolved;
    }
    if (dataFile.isEmpty())
        throw EMCIDeviceError(
            QStringLiteral("The disc image \"%1\" names no data file.").arg(shown));

    std::unique_ptr<StagedImage> staged = create();
    staged->link(dataFile, QStringLiteral("disc.bin"));
    staged->writeSheet(
        QStringLiteral("disc.cue"),
        DiscSheet::WithFileNames(sheet, QVector<QByteArray>(sheet.files.size(), "disc.bin")));
    return staged;
}

std::unique_ptr<StagedImage> StagedImage::forToc(const QString& tocPath) {
    const QString shown = QFileInfo(tocPath).fileName();
    const DiscSheet::Sheet sheet = DiscSheet::ReadToc(readSheet(tocPath));
    if (!sheet.error.isEmpty())
        throw EMCIDeviceError(QStringLiteral("The disc image \"%1\" is not a valid TOC sheet: %2.")
                                  .arg(shown, sheet.error));
    std::unique_ptr<StagedImage> staged = create();
    QHash<QByteArray, QByteArray> linked;
    QVector<QByteArray> names;
    for (const DiscSheet::FileRef& ref : sheet.files) {
        const QByteArray resolved = resolveDataFile(tocPath, ref.name);
        // libcdio gives up on a track that runs past its file, and keeps the
        // file open when it does: check it here.
        if (fileSize(resolved) < ref.needBytes)
            throw EMCIDeviceError(
                QStringLiteral("The disc image \"%1\" reads past the end of its data file "
                               "\"%2\".")
                    .arg(shown, DiscSheet::ShownName(ref.name)));
        QByteArray& path = linked[resolved];
        if (path.isEmpty())
            path = staged->link(resolved, QStringLiteral("data%1.bin").arg(linked.size()));
        names.append(path);
    }
    const QByteArray text = DiscSheet::WithFileNames(sheet, names);
    // The staged names must leave the lines short enough for libcdio.
    for (const QByteArray& line : text.split('\n')) {
        if (line.size() >= DiscSheet::TocLineBytes)
            throw EMCIDeviceError(
                QStringLiteral("The disc image cannot be prepared in \"%1\".").arg(staged->path()));
    }
    staged->writeSheet(QStringLiteral("disc.toc"), text);
    return staged;
}

namespace {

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
// How long a disc just put in may take to spin up before the open gives up.
constexpr qint64 SpinUpMs = 8000;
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
    int readAudio(qint64 pos, int16_t* out, int n, const std::atomic<bool>* stop);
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
        throw EMCIDeviceError(
            QStringLiteral("The CD drive \"%1\" cannot be opened: %2.").arg(source, why));
    }
    if (mmc_get_tray_status(cdio) == 1)
        throw EMCIDeviceError(
            QStringLiteral("The tray of the CD drive \"%1\" is open.").arg(source));
    // A disc just put in takes a few seconds to spin up; wait for it, but
    // not for longer than a drive needs. Each question to the drive has its
    // own time limit, shorter than what is left.
    const QDeadlineTimer deadline(SpinUpMs);
    for (;;) {
        const int timeout = int(std::clamp<qint64>(deadline.remainingTime(), 100, 1000));
        if (mmc_test_unit_ready(cdio, timeout) == DRIVER_OP_SUCCESS)
            break;
        const int sense = lastSenseCode(cdio);
        if (sense == SenseNoMedium)
            throw EMCIDeviceError(
                QStringLiteral("There is no disc in the CD drive \"%1\".").arg(source));
        if (sense != SenseNotReady)
            break;
        if (deadline.hasExpired()) {
            qCWarning(lcMci) << "The drive" << source << "was not ready after" << SpinUpMs << "ms";
            throw EMCIDeviceError(
                QStringLiteral("The disc in the CD drive \"%1\" is not ready.").arg(source));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

void CdDisc::Private::readToc() {
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        throw EMCIDeviceError(
            image
                ? QStringLiteral("The disc image \"%1\" has no tracks.").arg(shownName())
                : QStringLiteral("There is no readable disc in the CD drive \"%1\".").arg(source));
    const int last = first + count - 1;
    int lastAudio = -1;
    for (int t = first; t <= last; ++t) {
        if (cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO)
            lastAudio = t;
    }
    if (lastAudio < 0)
        throw EMCIDeviceError(
            image ? QStringLiteral("The disc image \"%1\" has no audio tracks.").arg(shownName())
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
            throw EMCIDeviceError(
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
        throw EMCIDeviceError(
            QStringLiteral("The audio on \"%1\" cannot be read.").arg(shownName()));
    paranoia = cdio_paranoia_init(drive);
    if (!paranoia)
        throw EMCIDeviceError(
            QStringLiteral("The audio on \"%1\" cannot be read.").arg(shownName()));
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
        throw EMCIDeviceError(QStringLiteral("No CD drive found."));
    const QString source = QFile::decodeName(dev);
    cdio_free(dev);
    return source;
}

CdDisc::CdDisc(const QString& source, ReadMethod method) : d(std::make_unique<Private>()) {
    installCdioLog();
    t_cdioMessage.clear();
    d->source = source;
    const QFileInfo info(source);
    if (!info.exists()) {
        // A link that leads nowhere or in a loop is there, but unusable.
        if (info.isSymLink())
            throw EMCIDeviceError(MediaFileProblem(source));
        throw EMCIDeviceError(
            QStringLiteral("No CD drive or disc image found at \"%1\".").arg(source));
    }
    const QString suffix = info.suffix().toLower();
    if (isBlockDevice(source)) {
        d->openDrive();
    } else if (!info.isFile()) {
        throw EMCIDeviceError(
            QStringLiteral("\"%1\" is not a CD drive or a disc image.").arg(source));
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
            // libcdio's NRG reader trusts the chunk list: check it first.
            QFile image(source);
            if (!image.open(QIODevice::ReadOnly))
                throw EMCIDeviceError(QStringLiteral("The disc image \"%1\" cannot be read: %2.")
                                          .arg(info.fileName(), image.errorString()));
            const QString problem = DiscSheet::CheckNrg(image.size(), [&](qint64 at, qint64 n) {
                return image.seek(at) ? image.read(n) : QByteArray();
            });
            if (!problem.isNull())
                throw EMCIDeviceError(
                    QStringLiteral("The disc image \"%1\" is not a valid Nero image: %2.")
                        .arg(info.fileName(), problem));
            driver = DRIVER_NRG;
        } else {
            throw EMCIDeviceError(
                QStringLiteral("\"%1\" is not a CD drive or a disc image (CUE, TOC or NRG).")
                    .arg(info.fileName()));
        }
        if (d->staged)
            path = QFile::encodeName(d->staged->sheetPath());
        d->cdio = cdio_open(path.constData(), driver);
        if (!d->cdio)
            throw EMCIDeviceError(QStringLiteral("The disc image \"%1\" cannot be read: %2.")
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

int CdDisc::read(qint64 pos, int16_t* out, int frames, const std::atomic<bool>* stop) {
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
    const int done = d->readAudio(pos, out, n, stop);
    // A read that fails on a drive is most often a tray opened under it:
    // look now rather than at the watcher's next round.
    if (done < 0 && !d->image)
        d->trayOpen = d->pollTrayOpen();
    return done;
}

int CdDisc::Private::readAudio(qint64 pos, int16_t* out, int n, const std::atomic<bool>* stop) {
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
    // A verified read of a scratched sector can take seconds: a stop is
    // looked at before each one.
    for (; done < n && !(stop && stop->load()); ++done) {
        const int16_t* sector = cdio_paranoia_read_limited(paranoia, nullptr, 5);
        if (!sector)
            break;
        std::memcpy(out + size_t(done) * SamplesPerFrame * 2, sector, BytesPerFrame);
    }
    paranoiaNext = done == n ? pos + n : -1;
    return done > 0 ? done : -1;
}

int CdDisc::removeLeftoverStaging() {
    const QDir temp(QDir::tempPath());
    int removed = 0;
    const QStringList names =
        temp.entryList({StagingPrefix + QStringLiteral("??????")}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : names) {
        const QByteArray folder = QFile::encodeName(temp.filePath(name));
        struct stat st {};
        // A folder of this user, not a link to one.
        if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid() || !ownerGone(folder))
            continue;
        if (removeStaging(folder)) {
            qCInfo(lcMci) << "Removed the disc image staging folder" << temp.filePath(name)
                          << "of a run that ended";
            ++removed;
        }
    }
    return removed;
}
