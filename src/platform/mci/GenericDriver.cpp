#include "platform/mci/GenericDriver.h"

#include "platform/UiPost.h"
#include "platform/VistrelError.h"
#include "platform/mci/MciLog.h"
#include "platform/mpv/MpvClient.h"
#include "platform/mpv/MpvErrors.h"
#include "platform/mpv/MpvHandle.h"
#include "platform/mpv/MpvProperties.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// How long a file may take to load before the open gives up: a local file
// loads in well under a second; a file on a slow network share may take a
// few. The open is synchronous, but the window goes on meanwhile.
constexpr int LoadTimeoutMs = 8000;

enum Observed : uint64_t { ObserveTimePos = 1, ObserveEof, ObserveCurrentAo };

// What the driver asks the player without waiting. A loaded file's length
// and tracks are asked in this order, so the last answer completes the open.
enum Asked : uint64_t { AskDuration = 1, AskVideoId, AskVideoAlbumArt, AskPausedAt };
// A pause's question carries the count of runs (m_run) above it.
constexpr int AskedBits = 8;

// mpv expands "${...}" in a window title; "$$" is a plain "$".
QByteArray literalTitle(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('$'), QLatin1String("$$"));
    return escaped.toUtf8();
}

QString cannotBePlayed(const QString& shown, const QString& reason) {
    return QCoreApplication::translate("GenericDriver", "The file \"%1\" cannot be played: %2.")
        .arg(shown, reason);
}

} // namespace

GenericDriver::GenericDriver(std::shared_ptr<MpvLibrary> mpv, QObject* parent)
    : MciDriver(parent), m_mpv(std::move(mpv)) {}

GenericDriver::~GenericDriver() {
    close();
}

void GenericDriver::open(const QString& fileName) {
    if (m_openWait)
        throw EMCIDeviceError(
            QCoreApplication::translate("GenericDriver", "The device is still opening \"%1\".")
                .arg(QFileInfo(m_fileName).fileName()));
    close();
    const QString shown = QFileInfo(fileName).fileName();
    if (fileName.isEmpty())
        throw EMCIDeviceError(
            QCoreApplication::translate("GenericDriver", "No file was named for the device."));
    if (const MpvClient::Refusal refusal = MpvClient::refusal(fileName); !refusal.isNull()) {
        qCWarning(lcMci) << "refused" << fileName << "-" << refusal.reason;
        throw EMCIDeviceError(refusal.message.isEmpty()
                                  ? cannotBePlayed(shown, mpvErrorReason(refusal.code, *m_mpv))
                                  : refusal.message);
    }

    using namespace MpvName;
    auto client = std::make_unique<MpvClient>(m_mpv);
    const QByteArray title = literalTitle(QStringLiteral("Vistrel - ") + shown);
    // Video gets a plain window of its own on the desktop (never the console's
    // screen), also with a software renderer; with no display at all the
    // audio still plays.
    if (!client->start({
            {ForceWindow, No},
            {Vo, VoWindowChain},
            {GpuApi, GpuApiOpenGl},
            {GpuContext, GpuContextChain},
            {GpuSw, Yes},
            {Title, title.constData()},
        }))
        throw EMCIDeviceError(
            QCoreApplication::translate("GenericDriver", "The media engine cannot be started."));
    client->player()->observe(ObserveTimePos, TimePos, MPV_FORMAT_DOUBLE);
    client->player()->observe(ObserveEof, EofReached, MPV_FORMAT_FLAG);
    client->player()->observe(ObserveCurrentAo, CurrentAo, MPV_FORMAT_STRING);
    connect(client.get(), &MpvClient::eventArrived, this, &GenericDriver::handleEvent);
    m_client = std::move(client);
    m_fileName = fileName;
    m_load = Load::Waiting;
    m_loadError.clear();
    m_videoId.clear();
    m_currentAo.clear();
    m_length = 0;
    if (m_client->load(QFileInfo(fileName).absoluteFilePath()) == 0) {
        close();
        throw EMCIDeviceError(
            QCoreApplication::translate("GenericDriver", "The file \"%1\" cannot be played.")
                .arg(shown));
    }

    // Wait for the outcome: the device reports the length as soon as it is
    // open. The client's events come from the event loop, so run one here,
    // bounded; it repaints and ticks timers but holds user input back.
    QPointer<GenericDriver> alive(this);
    QEventLoop wait;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
    timeout.start(LoadTimeoutMs);
    m_openWait = &wait;
    if (m_load == Load::Waiting)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!alive)
        throw EMCIDeviceError(QCoreApplication::translate(
                                  "GenericDriver", "The device was closed while it opened \"%1\".")
                                  .arg(shown));
    m_openWait = nullptr;
    switch (m_load) {
    case Load::Loaded:
        break;
    case Load::Waiting:
        qCWarning(lcMci) << "libmpv did not load" << fileName << "in" << LoadTimeoutMs << "ms";
        close();
        throw EMCIDeviceError(
            QCoreApplication::translate("GenericDriver", "The file \"%1\" took too long to load.")
                .arg(shown));
    case Load::Cancelled:
        throw EMCIDeviceError(QCoreApplication::translate(
                                  "GenericDriver", "The device was closed while it opened \"%1\".")
                                  .arg(shown));
    case Load::Failed: {
        const QString error = m_loadError;
        close();
        throw EMCIDeviceError(error);
    }
    }

    m_position = 0;
    m_playing = false;
}

void GenericDriver::loadEnded(Load load) {
    if (m_load != Load::Waiting)
        return;
    m_load = load;
    if (m_openWait)
        m_openWait->quit();
}

void GenericDriver::close() {
    // Closed while the open waits: the open fails once its wait is over.
    loadEnded(Load::Cancelled);
    // The player ends on a thread of its own (MpvLibrary::endPlayer).
    m_client.reset();
    ++m_run;
    m_length = 0;
    m_position = 0;
    m_video = false;
    m_playing = false;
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
    if (!isOpen())
        return;
    m_playing = false;
    ++m_run;
    m_client->player()->setFlagAsync(MpvName::Pause, true);
    m_position = std::clamp<qint64>(pos, 0, m_length);
    m_client->seek(double(m_position) / 1000.0);
}

void GenericDriver::play() {
    if (!isOpen())
        return;
    m_playing = true;
    ++m_run;
    // Standing at the end, mpv has nothing to play and says nothing more:
    // report the end from the event loop.
    if (m_position >= m_length) {
        UiPost::queue(this, [this, run = m_run] {
            if (run == m_run && m_playing)
                ended();
        });
        return;
    }
    // The player fell back to silence when the sound server went away or was
    // not there when it started; it stays silent until its audio output is
    // opened again, and the server may be back.
    if (m_currentAo == QLatin1String(MpvName::AoNull)) {
        qCInfo(lcMci) << "the sound plays nowhere; opening the sound output again";
        m_client->player()->commandAsync(0, {MpvName::AoReload});
    }
    m_client->player()->setFlagAsync(MpvName::Pause, false);
}

void GenericDriver::pause() {
    if (!isOpen() || !m_playing)
        return;
    m_playing = false;
    ++m_run;
    m_client->player()->setFlagAsync(MpvName::Pause, true);
    // Where it stopped, once the player has answered (after the pause).
    m_client->player()->getAsync((m_run << AskedBits) | AskPausedAt, MpvName::TimePos,
                                 MPV_FORMAT_DOUBLE);
}

void GenericDriver::handleAnswer(uint64_t id, const mpv_event_property& value) {
    switch (id & ((uint64_t(1) << AskedBits) - 1)) {
    case AskDuration:
        m_length = std::max<qint64>(0, std::llround(MpvClient::doubleOf(value, 0) * 1000));
        break;
    case AskVideoId:
        m_videoId = MpvClient::stringOf(value);
        break;
    case AskVideoAlbumArt:
        // Cover art of an audio file is not video.
        m_video = !m_videoId.isEmpty() && MpvClient::stringOf(value) != QLatin1String(MpvName::Yes);
        loadEnded(Load::Loaded);
        break;
    case AskPausedAt: {
        // Only the answer to the last pause, with nothing moved since.
        const double at = MpvClient::doubleOf(value, -1);
        if (id >> AskedBits == m_run && !m_playing && !m_client->seeking() && at >= 0)
            m_position = std::clamp<qint64>(std::llround(at * 1000), 0, m_length);
        break;
    }
    default:
        break;
    }
}

bool GenericDriver::isPlaying() const {
    return m_playing;
}

void GenericDriver::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_FILE_LOADED:
        if (m_load == Load::Waiting) {
            // The open is over once the player has told the length and the
            // tracks; asked without waiting, answered in order.
            using namespace MpvName;
            MpvHandle& player = *m_client->player();
            player.getAsync(AskDuration, Duration, MPV_FORMAT_DOUBLE);
            player.getAsync(AskVideoId, CurrentVideoId, MPV_FORMAT_STRING);
            if (!player.getAsync(AskVideoAlbumArt, CurrentVideoAlbumArt, MPV_FORMAT_STRING)) {
                m_loadError = QCoreApplication::translate("GenericDriver",
                                                          "The file \"%1\" cannot be played.")
                                  .arg(QFileInfo(m_fileName).fileName());
                loadEnded(Load::Failed);
            }
        }
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        if (event.data)
            handleAnswer(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
        break;
    case MPV_EVENT_SHUTDOWN:
        if (m_load == Load::Waiting) {
            m_loadError =
                QCoreApplication::translate("GenericDriver", "The file \"%1\" cannot be played.")
                    .arg(QFileInfo(m_fileName).fileName());
            loadEnded(Load::Failed);
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        if (event.reply_userdata == ObserveCurrentAo) {
            m_currentAo = MpvClient::stringOf(*prop);
        } else if (event.reply_userdata == ObserveTimePos && prop->format == MPV_FORMAT_DOUBLE &&
                   m_playing && !m_client->seeking()) {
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
        const QString shown = QFileInfo(m_fileName).fileName();
        if (m_load == Load::Waiting) {
            qCWarning(lcMci) << "libmpv could not load" << m_fileName << "- reason" << end->reason
                             << "error" << mpvErrorText(end->error, *m_mpv);
            if (end->reason == MPV_END_FILE_REASON_REDIRECT)
                m_loadError =
                    QCoreApplication::translate("GenericDriver",
                                                "The file \"%1\" is a playlist, not a media file.")
                        .arg(shown);
            else
                m_loadError = cannotBePlayed(
                    shown,
                    end->reason == MPV_END_FILE_REASON_ERROR
                        ? mpvErrorReason(end->error, *m_mpv)
                        : QCoreApplication::translate("GenericDriver", "it ended while loading"));
            loadEnded(Load::Failed);
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            m_playing = false;
            emit failed(
                QCoreApplication::translate("GenericDriver", "Playback of \"%1\" failed: %2.")
                    .arg(shown, mpvErrorReason(end->error, *m_mpv)));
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
