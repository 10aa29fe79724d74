#include "platform/mci/DiscImage.h"

#include "platform/TemporaryFolder.h"
#include "platform/VistrelError.h"
#include "platform/mci/CdDisc.h"
#include "platform/mci/DiscSheet.h"
#include "platform/mci/MciLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readSheet(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EMCIDeviceError(
            QCoreApplication::translate("DiscImage", "The disc image \"%1\" cannot be read: %2.")
                .arg(path, f.errorString()));
    if (f.size() > DiscSheet::MaxSheetBytes)
        throw EMCIDeviceError(
            QCoreApplication::translate("DiscImage",
                                        "The disc image \"%1\" is not a valid CUE or TOC sheet.")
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
            QCoreApplication::translate(
                "DiscImage", "The disc image \"%1\" names the file \"%2\", which is outside its "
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
            QCoreApplication::translate(
                "DiscImage", "The disc image \"%1\" names the file \"%2\", which is missing.")
                .arg(sheet.fileName(), shownNamed));
    if (!isPlainFile(found))
        throw EMCIDeviceError(
            QCoreApplication::translate(
                "DiscImage", "The disc image \"%1\" names \"%2\", which is not a plain file.")
                .arg(sheet.fileName(), shownNamed));
    if (::access(found.constData(), R_OK) != 0)
        throw EMCIDeviceError(
            QCoreApplication::translate(
                "DiscImage", "The data file \"%1\" of the disc image \"%2\" cannot be read.")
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

// The staging folders of this process. They are removed at exit() too: when
// the display goes away the window system's plugin ends the process with
// exit(), and no destructor of the engines runs. Removing a folder as soon
// as libcdio has opened the image is not safe instead: libcdio opens a data
// file only when it first needs it (reads, seeks or sizes it), which for a
// TOC image of several files may be long after the disc opened.
//
// Folders are made and removed under the lock, so the removal at exit never
// meets one half made or half removed; after it no new one is made.
struct LiveStaging {
    std::mutex mutex;
    QList<QByteArray> folders;
    bool ended = false;
    // The process that made them: a child forked from it that calls exit()
    // leaves them alone.
    std::atomic<pid_t> maker{0};
};

LiveStaging& Live() {
    // Never destroyed: the handler at exit may run after static objects go.
    static LiveStaging* const live = new LiveStaging;
    return *live;
}

extern "C" void RemoveLiveStagingAtExit() {
    LiveStaging& live = Live();
    if (live.maker.load() != ::getpid())
        return;
    const std::lock_guard lock(live.mutex);
    for (const QByteArray& folder : std::as_const(live.folders))
        removeStaging(folder);
    live.folders.clear();
    live.ended = true;
}

// Makes a staging folder in the temporary folder; empty when it cannot (the
// reason is logged).
QByteArray MakeStagingFolder() {
    // Never a path built on an empty folder: that is the root.
    const QString temp = TemporaryFolder();
    if (temp.isEmpty())
        return QByteArray();
    QByteArray folder = QFile::encodeName(temp) + '/' + StagingPrefix.toLatin1() + "XXXXXX";
    LiveStaging& live = Live();
    const std::lock_guard lock(live.mutex);
    if (live.ended)
        return QByteArray();
    if (!::mkdtemp(folder.data())) {
        qCWarning(lcMci) << "Cannot make a staging folder in" << temp << ":"
                         << std::strerror(errno);
        return QByteArray();
    }
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(RemoveLiveStagingAtExit); });
    live.maker.store(::getpid());
    live.folders.append(folder);
    return folder;
}

void RemoveStagingFolder(const QByteArray& folder) {
    LiveStaging& live = Live();
    const std::lock_guard lock(live.mutex);
    if (live.folders.removeOne(folder) && !removeStaging(folder))
        qCWarning(lcMci) << "Cannot remove the staging folder" << QFile::decodeName(folder);
}

} // namespace

StagedImage::~StagedImage() {
    RemoveStagingFolder(m_folder);
}

QString StagedImage::path() const {
    return QFile::decodeName(m_folder);
}

QString StagedImage::filePath(const QString& name) const {
    return path() + QLatin1Char('/') + name;
}

std::unique_ptr<StagedImage> StagedImage::create() {
    QByteArray folder = MakeStagingFolder();
    if (folder.isEmpty())
        throw EMCIDeviceError(QCoreApplication::translate(
            "DiscImage", "The disc image cannot be prepared: no temporary folder."));
    std::unique_ptr<StagedImage> staged(new StagedImage(std::move(folder)));
    // Without its start time the owner could not be told from a process
    // that got its id later: such a folder is never removed by another run.
    const qint64 pid = ::getpid();
    const qint64 start = processStart(pid);
    if (start >= 0)
        staged->writeFile(QString::fromLatin1(OwnerFileName), ownerText(pid, start));
    return staged;
}

QByteArray StagedImage::link(const QByteArray& target, const QString& name) {
    const QByteArray linkPath = QFile::encodeName(filePath(name));
    if (::symlink(target.constData(), linkPath.constData()) != 0)
        throw EMCIDeviceError(
            QCoreApplication::translate("DiscImage", "The disc image cannot be prepared in \"%1\".")
                .arg(path()));
    return linkPath;
}

void StagedImage::writeFile(const QString& name, const QByteArray& text) {
    QFile f(filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
        throw EMCIDeviceError(
            QCoreApplication::translate("DiscImage", "The disc image cannot be prepared in \"%1\".")
                .arg(path()));
}

void StagedImage::writeSheet(const QString& name, const QByteArray& text) {
    writeFile(name, text);
    m_sheetPath = filePath(name);
}

std::unique_ptr<StagedImage> StagedImage::forCue(const QString& cuePath) {
    const QString shown = QFileInfo(cuePath).fileName();
    const DiscSheet::Sheet sheet = DiscSheet::ReadCue(readSheet(cuePath));
    if (!sheet.error.isEmpty())
        throw EMCIDeviceError(
            QCoreApplication::translate("DiscImage",
                                        "The disc image \"%1\" is not a valid CUE sheet: %2.")
                .arg(shown, sheet.error));
    QByteArray dataFile;
    for (const DiscSheet::FileRef& ref : sheet.files) {
        if (ref.type != "BINARY")
            throw EMCIDeviceError(
                QCoreApplication::translate(
                    "DiscImage", "The disc image \"%1\" keeps its audio in a %2 file; only BINARY "
                                 "images can be played.")
                    .arg(shown, ref.type.isEmpty() ? QStringLiteral("untyped")
                                                   : DiscSheet::ShownName(ref.type)));
        const QByteArray resolved = resolveDataFile(cuePath, ref.name);
        if (!dataFile.isEmpty() && dataFile != resolved)
            throw EMCIDeviceError(
                QCoreApplication::translate(
                    "DiscImage", "The disc image \"%1\" is split over several files, which is not "
                                 "supported.")
                    .arg(shown));
        dataFile = resolved;
    }
    if (dataFile.isEmpty())
        throw EMCIDeviceError(
            QCoreApplication::translate("DiscImage", "The disc image \"%1\" names no data file.")
                .arg(shown));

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
        throw EMCIDeviceError(
            QCoreApplication::translate("DiscImage",
                                        "The disc image \"%1\" is not a valid TOC sheet: %2.")
                .arg(shown, sheet.error));
    std::unique_ptr<StagedImage> staged = create();
    QHash<QByteArray, QByteArray> linked;
    QVector<QByteArray> names;
    for (const DiscSheet::FileRef& ref : sheet.files) {
        const QByteArray resolved = resolveDataFile(tocPath, ref.name);
        // libcdio gives up on a track that runs past its file, and keeps the
        // file open when it does: check it here.
        if (fileSize(resolved) < ref.needBytes)
            throw EMCIDeviceError(QCoreApplication::translate(
                                      "DiscImage",
                                      "The disc image \"%1\" reads past the end of its data file "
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
            throw EMCIDeviceError(QCoreApplication::translate(
                                      "DiscImage", "The disc image cannot be prepared in \"%1\".")
                                      .arg(staged->path()));
    }
    staged->writeSheet(QStringLiteral("disc.toc"), text);
    return staged;
}

int CdDisc::removeLeftoverStaging() {
    const QString where = TemporaryFolder();
    if (where.isEmpty())
        return 0;
    const QDir temp(where);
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
