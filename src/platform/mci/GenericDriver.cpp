/*
 * Plays one file at a time through an mpv session and turns the session's signals into the
 * device's. open() drops the previous session, connects the new one and only then names the file.
 * Until the outcome arrives from the event loop, length and position read as zero and play, pause
 * and seek do nothing. Seconds from mpv become milliseconds here. Once a play has run out, the
 * position equals the length until a play, seek or close clears that state.
 */
#include "platform/mci/GenericDriver.h"

#include "platform/TActiveMovie.h"
#include "platform/VistrelError.h"
#include "platform/mci/MciLog.h"
#include "platform/mpv/MpvErrors.h"
#include "platform/mpv/MpvProperties.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// How long a file may take to load before the open gives up: a local file
// loads in well under a second; a file on a slow network share may take a
// few.
constexpr int LoadTimeoutMs = 8000;

// mpv expands "${...}" in a window title; "$$" is a plain "$".
QByteArray literalTitle(const QString& text) {
    // A file called "${path}.avi" becomes "$${path}.avi" and so is shown as it is spelled.
    QString escaped = text;
    escaped.replace(QLatin1Char('$'), QLatin1String("$$"));
    return escaped.toUtf8();
}

// The free functions here have no tr() of their own; this one uses the class's context, so their
// texts are translated with the class's.
QString tr(const char* text) {
    return QCoreApplication::translate("GenericDriver", text);
}

QString cannotBePlayed(const QString& shown, const QString& reason) {
    return tr("The file \"%1\" cannot be played: %2.").arg(shown, reason);
}

} // namespace

GenericDriver::GenericDriver(std::shared_ptr<MpvLibrary> mpv, QObject* parent)
    : MciDriver(parent), m_mpv(std::move(mpv)) {}

GenericDriver::~GenericDriver() {
    close();
}

void GenericDriver::open(const QString& fileName) {
    close();
    if (fileName.isEmpty())
        throw EMCIDeviceError(tr("No file was named for the device."));
    // Kept in a local until it has started: a throw below destroys it and leaves the driver
    // closed.
    auto session = std::make_unique<MpvSession>(m_mpv, MpvSession::Output::OwnWindow, &lcMci);
    session->setOpenBound(LoadTimeoutMs);
    const QByteArray title =
        literalTitle(QStringLiteral("Vistrel - ") + QFileInfo(fileName).fileName());
    if (!session->start({{MpvName::Title, title.constData()}}))
        throw EMCIDeviceError(tr("The media engine cannot be started."));
    // The device may close this driver when it hears the outcome: it hears
    // it from the event loop, never from inside the session.
    connect(session.get(), &MpvSession::opened, this, [this] {
        m_post.later([this] {
            m_opening = false;
            emit opened();
        });
    });
    connect(session.get(), &MpvSession::failed, this, &GenericDriver::sessionFailed);
    connect(session.get(), &MpvSession::playEnded, this, [this] {
        m_atEnd = true;
        emit endOfMedia();
    });
    m_session = std::move(session);
    m_fileName = fileName;
    m_opening = true;
    // Last, so that the signals are connected and m_opening is set before any outcome can come.
    m_session->setFileName(fileName);
}

void GenericDriver::sessionFailed(const MpvSession::Failure& failure) {
    const QString shown = QFileInfo(m_fileName).fileName();
    if (failure.afterOpen) {
        emit failed(
            tr("Playback of \"%1\" failed: %2.").arg(shown, mpvErrorReason(failure.code, *m_mpv)));
        return;
    }
    // The text is made now and captured, since the failure is only a reference and may be gone
    // when the post runs.
    m_post.later([this, error = openError(failure)] {
        m_opening = false;
        emit openFailed(error);
    });
}

QString GenericDriver::openError(const MpvSession::Failure& failure) const {
    const QString shown = QFileInfo(m_fileName).fileName();
    using Why = MpvSession::Failure;
    switch (failure.why) {
    case Why::NotStarted:
        return tr("The media engine cannot be started.");
    case Why::Refused:
        if (!failure.refusal.isEmpty())
            return failure.refusal;
        break;
    case Why::NotLoaded:
        return tr("The file \"%1\" cannot be played.").arg(shown);
    case Why::Playlist:
        return tr("The file \"%1\" is a playlist, not a media file.").arg(shown);
    case Why::Ended:
        return cannotBePlayed(shown, tr("it ended while loading"));
    case Why::TooSlow:
        return tr("The file \"%1\" took too long to load.").arg(shown);
    case Why::Error:
    case Why::Picture:
        break;
    }
    // Reached for Error, Picture and a refusal without a text of its own: the reason then comes
    // from mpv's code.
    return cannotBePlayed(shown, mpvErrorReason(failure.code, *m_mpv));
}

void GenericDriver::close() {
    m_post.renew();
    // The player ends on a thread of its own (MpvLibrary::endPlayer).
    m_session.reset();
    m_opening = false;
    m_atEnd = false;
}

qint64 GenericDriver::length() const {
    if (!isOpen())
        return 0;
    // Rounded, not cut: 1.9996 s gives 2000 ms.
    return std::max<qint64>(0, std::llround(m_session->duration() * 1000));
}

bool GenericDriver::hasVideo() const {
    // Cover art of an audio file is not video.
    return isOpen() && m_session->file().hasVideo && !m_session->file().albumArt;
}

qint64 GenericDriver::position() const {
    if (!isOpen())
        return 0;
    if (m_atEnd)
        return length();
    // length() is never negative, which keeps the clamp's bounds in order.
    return std::clamp<qint64>(std::llround(m_session->currentPosition() * 1000), 0, length());
}

void GenericDriver::seek(qint64 pos) {
    if (!isOpen())
        return;
    // A seek leaves the file paused until play() is called. In a file of 60000 ms, a seek to 75000
    // goes to 60.0 s.
    if (isPlaying())
        m_session->pause();
    m_atEnd = false;
    m_session->setCurrentPosition(double(std::clamp<qint64>(pos, 0, length())) / 1000.0);
}

void GenericDriver::play() {
    if (!isOpen())
        return;
    m_atEnd = false;
    m_session->run();
}

void GenericDriver::pause() {
    if (isPlaying())
        m_session->pause();
}

bool GenericDriver::isPlaying() const {
    return isOpen() && m_session->currentState() == TActiveMovie::Running;
}
