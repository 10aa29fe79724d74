#pragma once

#include "platform/MciDriver.h"
#include "platform/UiPost.h"
#include "platform/mpv/MpvSession.h"

#include <memory>

class MpvLibrary;

// The generic driver on libmpv, for files chosen by automatic selection and
// for AVI video: it plays the audio, and shows the video, when the file has
// one, in a window of its own as the old video devices did. Units are
// milliseconds.
//
// The player is the program's libmpv session (MpvSession) without a view:
// its events reach the UI thread as a queued drain, the values read here are
// the ones last reported, and no call waits for the player (it may be waiting
// on a hung sound server). The open returns at once: opened() or
// openFailed() follows from the event loop, within the open's bound.
class GenericDriver : public MciDriver {
    Q_OBJECT
public:
    // The player of each file is made with `mpv`.
    explicit GenericDriver(std::shared_ptr<MpvLibrary> mpv, QObject* parent = nullptr);
    ~GenericDriver() override;

    // Starts a player and gives it the file; throws EMCIDeviceError only when
    // no file is named or the player cannot be started.
    void open(const QString& fileName) override;
    bool opening() const override { return m_opening; }
    void close() override;

    int unitsPerSecond() const override { return 1000; }
    qint64 length() const override;
    bool hasVideo() const override;

    qint64 position() const override;
    void seek(qint64 pos) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;

private:
    // The file is open, and the device has been told.
    bool isOpen() const { return m_session && !m_opening && m_session->file().opened; }
    void sessionFailed(const MpvSession::Failure& failure);
    // Why the open failed, in the device's words.
    QString openError(const MpvSession::Failure& failure) const;

    const std::shared_ptr<MpvLibrary> m_mpv;
    std::unique_ptr<MpvSession> m_session;
    // Renewed with every file: what the last one posted is dropped.
    UiPost m_post{this};
    QString m_fileName;
    bool m_opening = false;
    // The last play ran to the end, and nothing has moved since.
    bool m_atEnd = false;
};
