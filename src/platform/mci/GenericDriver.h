#pragma once

#include "platform/MciDriver.h"

#include <atomic>
#include <memory>

class MpvHandle;
struct mpv_event;

// The generic driver on libmpv, for files chosen by automatic selection and
// for AVI video: it plays the audio, and shows the video, when the file has
// one, in a window of its own as the old video devices did. Units are
// milliseconds.
//
// libmpv's events are handed to the UI thread by a queued call from its
// wakeup callback; the values read here are the ones last reported.
class GenericDriver : public MciDriver {
    Q_OBJECT
public:
    explicit GenericDriver(QObject* parent = nullptr);
    ~GenericDriver() override;

    // Loads the file and waits until it is ready or has failed; throws
    // EMCIDeviceError with the reason.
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
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void ended();

    std::unique_ptr<MpvHandle> m_mpv;
    QString m_fileName;
    qint64 m_length = 0;
    qint64 m_position = 0;
    bool m_video = false;
    bool m_playing = false;
    std::atomic<bool> m_drainPosted{false};
    quint64 m_run = 0;      // counts plays, pauses and seeks
    bool m_seeking = false; // a seek is under way: time-pos is stale until it lands
};
