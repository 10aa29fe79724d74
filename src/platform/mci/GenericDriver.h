#pragma once

#include "platform/MciDriver.h"

#include <memory>

class MpvClient;
class MpvLibrary;
class QEventLoop;
struct mpv_event;
struct mpv_event_property;

// The generic driver on libmpv, for files chosen by automatic selection and
// for AVI video: it plays the audio, and shows the video, when the file has
// one, in a window of its own as the old video devices did. Units are
// milliseconds.
//
// The player is a libmpv client (MpvClient): its events reach the UI thread
// as a queued drain; the values read here are the ones last reported. No
// call waits for the player (it may be waiting on a hung sound server); only
// the open waits, bounded, for its answers.
class GenericDriver : public MciDriver {
    Q_OBJECT
public:
    // The player of each file is made with `mpv`.
    explicit GenericDriver(std::shared_ptr<MpvLibrary> mpv, QObject* parent = nullptr);
    ~GenericDriver() override;

    // Loads the file and waits until it is ready or has failed; throws
    // EMCIDeviceError with the reason. The wait runs a local event loop, so
    // the window repaints and its timers tick meanwhile (user input waits).
    // An open asked for during the wait is refused; a close ends the wait
    // and the open fails.
    void open(const QString& fileName) override;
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
    // How the load of the file being opened ended.
    enum class Load { Waiting, Loaded, Failed, Cancelled };

    void handleEvent(const mpv_event& event);
    void handleAnswer(uint64_t id, const mpv_event_property& value);
    void loadEnded(Load load);
    // A file is loaded and the open is over.
    bool isOpen() const { return m_client && m_load == Load::Loaded && !m_openWait; }
    void ended();

    const std::shared_ptr<MpvLibrary> m_mpv;
    std::unique_ptr<MpvClient> m_client;
    QEventLoop* m_openWait = nullptr; // set while open() waits
    Load m_load = Load::Waiting;
    QString m_loadError; // why the load failed, in the device's words
    QString m_fileName;
    qint64 m_length = 0;
    qint64 m_position = 0;
    bool m_video = false;
    QString m_videoId;
    QString m_currentAo;
    bool m_playing = false;
    quint64 m_run = 0; // counts plays, pauses and seeks
};
