#include "platform/mci/GenericDriver.h"

#include "platform/MediaFile.h"
#include "platform/UiPost.h"
#include "platform/VistrelError.h"
#include "platform/mci/MciLog.h"
#include "platform/mpv/MpvErrors.h"
#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvProperties.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <clocale>
#include <cmath>

namespace {

// How long a file may take to load before the open gives up: a local file
// loads in well under a second; a file on a slow network share may take a
// few. The open is synchronous, so this is as long as the window can wait.
constexpr int LoadTimeoutMs = 8000;

enum Observed : uint64_t { ObserveTimePos = 1, ObserveEof };
constexpr uint64_t SeekReply = 1;

// mpv expands "${...}" in a window title; "$$" is a plain "$".
QByteArray literalTitle(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('$'), QLatin1String("$$"));
    return escaped.toUtf8();
}

} // namespace

GenericDriver::GenericDriver(QObject* parent) : MciDriver(parent) {}

GenericDriver::~GenericDriver() {
    close();
}

void GenericDriver::open(const QString& fileName) {
    close();
    const QFileInfo info(fileName);
    const QString shown = info.fileName();
    if (fileName.isEmpty())
        throw EMCIDeviceError(QStringLiteral("No file was named for the device."));
    if (!info.exists())
        throw EMCIDeviceError(QStringLiteral("The file \"%1\" does not exist.").arg(shown));
    // mpv would play the files inside a folder.
    if (info.isDir())
        throw EMCIDeviceError(QStringLiteral("\"%1\" is a folder, not a media file.").arg(shown));
    if (!info.isReadable())
        throw EMCIDeviceError(QStringLiteral("The file \"%1\" cannot be read.").arg(shown));
    if (const QString problem = MediaContentProblem(fileName); !problem.isNull()) {
        qCWarning(lcMci) << "refused" << fileName << "-" << problem;
        throw EMCIDeviceError(QStringLiteral("The file \"%1\" cannot be played: %2.")
                                  .arg(shown, mpvErrorReason(MPV_ERROR_UNKNOWN_FORMAT)));
    }

    // libmpv reads numbers with the C library, in the "C" locale only.
    std::setlocale(LC_NUMERIC, "C");
    auto mpv = std::make_unique<MpvHandle>();
    if (!*mpv)
        throw EMCIDeviceError(QStringLiteral("The media engine cannot be started."));
    using namespace MpvName;
    const QByteArray title = literalTitle(QStringLiteral("Vistrel - ") + shown);
    mpv->applySafeDefaults();
    const std::pair<const char*, const char*> options[] = {
        // Video gets a plain window of its own on the desktop (never the
        // console's screen), also with a software renderer; with no display at
        // all the audio still plays.
        {"force-window", No},  {Vo, "gpu,xv,x11,null"},
        {"gpu-api", "opengl"}, {"gpu-context", "wayland,x11egl,x11"},
        {"gpu-sw", Yes},       {"title", title.constData()},
    };
    for (const auto& [name, value] : options)
        mpv->setOption(name, value);
    if (!mpv->initialize())
        throw EMCIDeviceError(QStringLiteral("The media engine cannot be started."));
    mpv_observe_property(mpv->get(), ObserveTimePos, TimePos, MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv->get(), ObserveEof, EofReached, MPV_FORMAT_FLAG);

    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    if (mpv->command({LoadFile, path.constData()}) < 0)
        throw EMCIDeviceError(QStringLiteral("The file \"%1\" cannot be played.").arg(shown));

    // Wait for the outcome here: the device reports the length as soon as it
    // is open.
    const QDeadlineTimer deadline(LoadTimeoutMs);
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            qCWarning(lcMci) << "libmpv did not load" << fileName << "in" << LoadTimeoutMs << "ms";
            throw EMCIDeviceError(
                QStringLiteral("The file \"%1\" took too long to load.").arg(shown));
        }
        const mpv_event* event = mpv_wait_event(mpv->get(), double(left) / 1000.0);
        if (event->event_id == MPV_EVENT_FILE_LOADED)
            break;
        if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            qCWarning(lcMci) << "libmpv could not load" << fileName << "- reason" << end->reason
                             << "error" << mpv_error_string(end->error);
            if (end->reason == MPV_END_FILE_REASON_REDIRECT)
                throw EMCIDeviceError(
                    QStringLiteral("The file \"%1\" is a playlist, not a media file.").arg(shown));
            throw EMCIDeviceError(QStringLiteral("The file \"%1\" cannot be played: %2.")
                                      .arg(shown, end->reason == MPV_END_FILE_REASON_ERROR
                                                      ? mpvErrorReason(end->error)
                                                      : QStringLiteral("it ended while loading")));
        }
        if (event->event_id == MPV_EVENT_SHUTDOWN)
            throw EMCIDeviceError(QStringLiteral("The file \"%1\" cannot be played.").arg(shown));
    }

    m_length = std::max<qint64>(0, std::llround(mpv->getDouble(Duration, 0) * 1000));
    // Cover art of an audio file is not video.
    m_video = !mpv->getString("current-tracks/video/id").isEmpty() &&
              mpv->getString("current-tracks/video/albumart") != QLatin1String("yes");
    m_position = 0;
    m_playing = false;
    m_fileName = fileName;
    m_mpv = std::move(mpv);

    mpv_set_wakeup_callback(
        m_mpv->get(),
        [](void* context) {
            // On one of libmpv's threads: only queue the work.
            auto* driver = static_cast<GenericDriver*>(context);
            UiPost::once(driver->m_drainPosted, driver, [driver] { driver->drainEvents(); });
        },
        this);
    drainEvents();
}

void GenericDriver::close() {
    if (m_mpv)
        mpv_set_wakeup_callback(m_mpv->get(), nullptr, nullptr);
    m_mpv.reset();
    ++m_run;
    m_length = 0;
    m_position = 0;
    m_video = false;
    m_playing = false;
    m_seeking = false;
}

qint64 GenericDriver::length() const {
    return m_length;
}

bool GenericDriver::hasVideo() const {
    return m_video;
}

qint64 GenericDriver::position() const {
    return m_position;
}

void GenericDriver::seek(qint64 pos) {
    if (!m_mpv)
        return;
    m_playing = false;
    ++m_run;
    m_mpv->setFlag(MpvName::Pause, true);
    m_position = std::clamp<qint64>(pos, 0, m_length);
    m_seeking = true;
    m_mpv->seekAsync(SeekReply, double(m_position) / 1000.0, MpvName::SeekAbsoluteExact);
}

void GenericDriver::play() {
    if (!m_mpv)
        return;
    m_playing = true;
    ++m_run;
    // Standing at the end, mpv has nothing to play and says nothing more:
    // report the end from the event loop.
    if (m_position >= m_length) {
        QMetaObject::invokeMethod(
            this,
            [this, run = m_run] {
                if (run == m_run && m_playing)
                    ended();
            },
            Qt::QueuedConnection);
        return;
    }
    m_mpv->setFlag(MpvName::Pause, false);
}

void GenericDriver::pause() {
    if (!m_mpv || !m_playing)
        return;
    m_playing = false;
    ++m_run;
    m_mpv->setFlag(MpvName::Pause, true);
    if (!m_seeking) {
        const double at = m_mpv->getDouble(MpvName::TimePos, -1);
        if (at >= 0)
            m_position = std::clamp<qint64>(std::llround(at * 1000), 0, m_length);
    }
}

bool GenericDriver::isPlaying() const {
    return m_playing;
}

void GenericDriver::drainEvents() {
    while (m_mpv) {
        const mpv_event* event = mpv_wait_event(m_mpv->get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void GenericDriver::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        // A seek that was refused never lands.
        if (event.reply_userdata == SeekReply && event.error < 0)
            m_seeking = false;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // A seek has landed: from now on time-pos tells where we are.
        m_seeking = false;
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        if (event.reply_userdata == ObserveTimePos && prop->format == MPV_FORMAT_DOUBLE &&
            m_playing && !m_seeking) {
            const double at = *static_cast<const double*>(prop->data);
            m_position = std::clamp<qint64>(std::llround(at * 1000), 0, m_length);
        } else if (event.reply_userdata == ObserveEof && prop->format == MPV_FORMAT_FLAG &&
                   *static_cast<const int*>(prop->data) && m_playing) {
            ended();
        }
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            m_playing = false;
            emit failed(QStringLiteral("Playback of \"%1\" failed: %2.")
                            .arg(QFileInfo(m_fileName).fileName(), mpvErrorReason(end->error)));
        } else if (end->reason == MPV_END_FILE_REASON_EOF && m_playing) {
            ended();
        }
        break;
    }
    default:
        break;
    }
}

void GenericDriver::ended() {
    m_playing = false;
    m_position = m_length;
    emit endOfMedia();
}
