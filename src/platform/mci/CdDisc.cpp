/*
 * Opens one source path as a readable audio disc, whether it is a drive, an image read through
 * libcdio or a rip handed to CdRip. The constructor picks the branch, reads the table of contents,
 * then sets up paranoia where verified reads are wanted and, for a drive, the tray watcher. A rip
 * returns before those steps with its own tracks and length. read() cuts a request at the end of
 * its track, answers data tracks with silence, and passes the rest to the rip or to readAudio().
 * The reader and the watcher share the libcdio handle, so both hold ioMutex while they use it.
 */
#include "platform/mci/CdDisc.h"

#include "platform/VistrelError.h"
#include "platform/mci/CdDrive.h"
#include "platform/mci/CdRip.h"
#include "platform/mci/DiscImage.h"
#include "platform/mci/DiscSheet.h"
#include "platform/mci/DriverChoice.h"

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace {

// Must run on the thread whose libcdio call failed, since the log keeps a message per thread. The
// constructor clears it first, so the text cannot stem from a disc opened earlier.
QString lastCdioMessage() {
    const QString message = CdioLog::last();
    return message.isEmpty() ? QCoreApplication::translate("CdDisc", "the image is not valid")
                             : message;
}

} // namespace

struct CdDisc::Private {
    QString source;
    bool image = false;
    // Destroyed after the destructor's body has closed the handle, so the staged files outlast
    // libcdio's use of them.
    std::unique_ptr<StagedImage> staged;
    // A rip's files are decoded, not read through libcdio.
    std::unique_ptr<CdRip> rip;
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* drive = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    // The sector where the first track starts; added to a position to get the drive's own sector
    // number.
    lsn_t origin = 0;
    QVector<Track> tracks;
    qint64 length = 0;
    // The position paranoia would deliver next, or -1 when that is unknown and the next read has
    // to seek.
    qint64 paranoiaNext = -1;

    // One command at a time reaches the drive: the reader and the watcher
    // share the handle.
    mutable std::mutex ioMutex;
    // Drives only.
    std::unique_ptr<TrayWatch> trayWatch;

    ~Private();
    // How the source is named in messages: an image by its file name.
    QString shownName() const { return image ? QFileInfo(source).fileName() : source; }
    void readToc();
    void startParanoia();
    int readAudio(qint64 pos, int16_t* out, int n, const std::atomic<bool>* stop);
};

CdDisc::Private::~Private() {
    // Joins the watcher's thread first: it polls the tray through cdio and would otherwise use a
    // destroyed handle.
    trayWatch.reset();
    if (paranoia)
        cdio_paranoia_free(paranoia);
    // Paranoia works on the drive and the drive on cdio, so they go in that order. This close
    // leaves cdio alone, which keeps cdio_destroy() from freeing it twice.
    if (drive)
        cdio_cddap_close_no_free_cdio(drive);
    if (cdio)
        cdio_destroy(cdio);
}

void CdDisc::Private::readToc() {
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        throw EMCIDeviceError(
            image ? QCoreApplication::translate("CdDisc", "The disc image \"%1\" has no tracks.")
                        .arg(shownName())
                  : QCoreApplication::translate("CdDisc",
                                                "There is no readable disc in the CD drive \"%1\".")
                        .arg(source));
    // A disc need not start at track 1: with first 3 and count 4, the last track is 6.
    const int last = first + count - 1;
    int lastAudio = -1;
    // Data tracks after the last audio track are dropped, while those before it stay in the list.
    // Data, audio, data gives two tracks, the first of them silent.
    for (int t = first; t <= last; ++t) {
        if (cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO)
            lastAudio = t;
    }
    if (lastAudio < 0)
        throw EMCIDeviceError(
            image ? QCoreApplication::translate("CdDisc",
                                                "The disc image \"%1\" has no audio tracks.")
                        .arg(shownName())
                  : QCoreApplication::translate(
                        "CdDisc", "The disc in the CD drive \"%1\" has no audio tracks.")
                        .arg(source));
    // An invalid value needs no check here: the loop's first round reads the same sector as its
    // start and throws.
    origin = cdio_get_track_lsn(cdio, first);
    for (int t = first; t <= lastAudio; ++t) {
        const lsn_t start = cdio_get_track_lsn(cdio, track_t(t));
        // Decides whether the session gap is cut off the last audio track. With a start at 200000
        // and data from 230000, the end moves to 218600 and the length is 18600 instead of 30000.
        const bool dataFollows =
            t < last && cdio_get_track_format(cdio, track_t(t + 1)) != TRACK_FORMAT_AUDIO;
        lsn_t end =
            cdio_get_track_lsn(cdio, t < last ? track_t(t + 1) : track_t(CDIO_CDROM_LEADOUT_TRACK));
        // On an enhanced CD the data session follows the last audio track
        // after a lead-out and lead-in of 11400 frames that hold no audio.
        if (t == lastAudio && dataFollows && end - start > 11400)
            end -= 11400;
        // A track of zero length passes, but read() cannot pick it, since no position lies inside
        // it.
        if (start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN || end < start)
            throw EMCIDeviceError(QCoreApplication::translate(
                                      "CdDisc", "The table of contents of \"%1\" cannot be read.")
                                      .arg(shownName()));
        Track track;
        track.start = start - origin;
        track.length = end - start;
        track.audio = cdio_get_track_format(cdio, track_t(t)) == TRACK_FORMAT_AUDIO;
        tracks.append(track);
    }
    length = tracks.last().start + tracks.last().length;
}

void CdDisc::Private::startParanoia() {
    // Both results go straight into the members, so that ~Private() releases them when a later
    // step throws.
    drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!drive || cdio_cddap_open(drive) != 0)
        throw EMCIDeviceError(
            QCoreApplication::translate("CdDisc", "The audio on \"%1\" cannot be read.")
                .arg(shownName()));
    paranoia = cdio_paranoia_init(drive);
    if (!paranoia)
        throw EMCIDeviceError(
            QCoreApplication::translate("CdDisc", "The audio on \"%1\" cannot be read.")
                .arg(shownName()));
    // Verify reads, but skip what cannot be read after retries rather than
    // stall on a scratch.
    cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
}

QString CdDisc::defaultSource() {
    const QString env = qEnvironmentVariable("VISTREL_CD_DEVICE");
    if (!env.isEmpty())
        return env;
    CdioLog::install();
    char* dev = cdio_get_default_device(nullptr);
    if (!dev)
        throw EMCIDeviceError(QCoreApplication::translate("CdDisc", "No CD drive found."));
    const QString source = QFile::decodeName(dev);
    // The name was allocated by libcdio and has been copied into source by now.
    cdio_free(dev);
    return source;
}

// When this throws, d is already built, so ~Private() still runs and frees whatever had been
// opened by then.
CdDisc::CdDisc(const QString& source, ReadMethod method) : d(std::make_unique<Private>()) {
    CdioLog::install();
    CdioLog::clear();
    d->source = source;
    const QFileInfo info(source);
    if (!info.exists()) {
        // A link that leads nowhere or in a loop is there, but unusable.
        if (info.isSymLink())
            throw EMCIDeviceError(MediaFileProblem(source));
        throw EMCIDeviceError(
            QCoreApplication::translate("CdDisc", "No CD drive or disc image found at \"%1\".")
                .arg(source));
    }
    const QString suffix = info.suffix().toLower();
    if (CdDrive::isBlockDevice(source)) {
        d->cdio = CdDrive::open(source);
    } else if (!info.isFile()) {
        throw EMCIDeviceError(
            QCoreApplication::translate("CdDisc", "\"%1\" is not a CD drive or a disc image.")
                .arg(source));
    } else {
        d->image = true;
        driver_id_t driver = DRIVER_UNKNOWN;
        QByteArray path = QFile::encodeName(source);
        // Asked before staging, because a sheet that names audio files has nothing for libcdio to
        // read. A rip leaves cdio, paranoia and the watcher unset and ignores the read method;
        // isImage() still holds for it.
        if (suffix == QLatin1String("cue") && CdRip::isRip(source)) {
            d->rip = std::make_unique<CdRip>(source);
            d->tracks = d->rip->tracks();
            d->length = d->rip->length();
            return;
        }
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
                throw EMCIDeviceError(QCoreApplication::translate(
                                          "CdDisc", "The disc image \"%1\" cannot be read: %2.")
                                          .arg(info.fileName(), image.errorString()));
            const QString problem = DiscSheet::CheckNrg(image.size(), [&](qint64 at, qint64 n) {
                return image.seek(at) ? image.read(n) : QByteArray();
            });
            // A null string means the check found nothing wrong, so test for null and not for
            // empty.
            if (!problem.isNull())
                throw EMCIDeviceError(
                    QCoreApplication::translate(
                        "CdDisc", "The disc image \"%1\" is not a valid Nero image: %2.")
                        .arg(info.fileName(), problem));
            driver = DRIVER_NRG;
        } else {
            throw EMCIDeviceError(
                QCoreApplication::translate(
                    "CdDisc", "\"%1\" is not a CD drive or a disc image (CUE, TOC or NRG).")
                    .arg(info.fileName()));
        }
        // libcdio opens the staged sheet in place of the one the user named; messages go on using
        // the user's file name.
        if (d->staged)
            path = QFile::encodeName(d->staged->sheetPath());
        d->cdio = cdio_open(path.constData(), driver);
        if (!d->cdio)
            throw EMCIDeviceError(
                QCoreApplication::translate("CdDisc", "The disc image \"%1\" cannot be read: %2.")
                    .arg(info.fileName(), lastCdioMessage()));
    }
    d->readToc();
    // Auto means verified reads for a drive and plain ones for an image. An explicit method
    // overrides that for either.
    const bool paranoia =
        method == ReadMethod::Paranoia || (method == ReadMethod::Auto && !d->image);
    if (paranoia)
        d->startParanoia();
    // Has to come last: the watcher's thread polls the handle as soon as it exists, and the steps
    // above use that handle without taking ioMutex.
    if (!d->image)
        d->trayWatch = std::make_unique<TrayWatch>(d->cdio, d->ioMutex);
}

CdDisc::~CdDisc() = default;

QString CdDisc::source() const {
    return d->source;
}

bool CdDisc::isImage() const {
    return d->image;
}

bool CdDisc::isRip() const {
    return d->rip != nullptr;
}

QString CdDisc::title() const {
    return d->rip ? d->rip->title() : QString();
}

QString CdDisc::performer() const {
    return d->rip ? d->rip->performer() : QString();
}

const QVector<CdDisc::Track>& CdDisc::tracks() const {
    return d->tracks;
}

qint64 CdDisc::length() const {
    return d->length;
}

bool CdDisc::trayOpen() const {
    return d->trayWatch && d->trayWatch->trayOpen();
}

int CdDisc::read(qint64 pos, int16_t* out, int frames, const std::atomic<bool>* stop) {
    // Tested before the end of the disc, so a request for no frames gives -1 even there.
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
    // One read stays within one track, so it is either all silence or all audio. With a track
    // ending at 1000, a request for 27 frames at 990 gives 10, and the caller asks again from
    // 1000.
    const int n = int(std::min<qint64>(frames, track->start + track->length - pos));
    if (!track->audio) {
        std::memset(out, 0, size_t(n) * BytesPerFrame);
        return n;
    }
    if (d->rip)
        return d->rip->read(pos, out, n, stop);
    // The lock is taken inside readAudio() and is free again on return. lookNow() takes the same
    // mutex, so calling it with the lock held would deadlock.
    const int done = d->readAudio(pos, out, n, stop);
    // A read that fails on a drive is most often a tray opened under it:
    // look now rather than at the watcher's next round.
    if (done < 0 && d->trayWatch)
        d->trayWatch->lookNow();
    return done;
}

int CdDisc::Private::readAudio(qint64 pos, int16_t* out, int n, const std::atomic<bool>* stop) {
    std::lock_guard lock(ioMutex);
    const lsn_t lsn = lsn_t(origin + pos);
    if (!paranoia) {
        // The whole run goes out as a single request: a stop is not looked at here, and a failure
        // gives up all n frames.
        if (cdio_read_audio_sectors(cdio, out, lsn, uint32_t(n)) != DRIVER_OP_SUCCESS)
            return -1;
        // Audio sectors hold little-endian samples.
        qFromLittleEndian<qint16>(out, qsizetype(n) * SamplesPerFrame * 2, out);
        return n;
    }
    // A read that follows on from the last one needs no seek. After 27 frames from 100,
    // paranoiaNext is 127 and a read at 127 carries straight on.
    if (pos != paranoiaNext)
        cdio_paranoia_seek(paranoia, int32_t(lsn), SEEK_SET);
    int done = 0;
    // A verified read of a scratched sector can take seconds: a stop is
    // looked at before each one.
    for (; done < n && !(stop && stop->load()); ++done) {
        // The buffer belongs to paranoia and may be reused by its next read, so the sector is
        // copied out at once. The 5 limits the retries.
        const int16_t* sector = cdio_paranoia_read_limited(paranoia, nullptr, 5);
        if (!sector)
            break;
        std::memcpy(out + size_t(done) * SamplesPerFrame * 2, sector, BytesPerFrame);
    }
    // A read cut short forgets its place, so the next one seeks. If a stop comes after 4 of 27
    // sectors, the 4 are returned as a success; with none read the result is -1.
    paranoiaNext = done == n ? pos + n : -1;
    return done > 0 ? done : -1;
}
