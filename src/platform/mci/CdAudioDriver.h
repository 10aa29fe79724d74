#pragma once

#include "platform/MciDriver.h"
#include "platform/UiPost.h"
#include "platform/mci/CdDisc.h"

#include <memory>

class PcmOutput;
class SoundServerRetry;

// The cdaudio driver: an audio CD in a drive or a disc image, played through
// the PCM output. Units are CD frames, 75 a second; positions count from the
// start of track 1 and follow the audio actually heard.
//
// A reader thread reads the disc ahead into a small buffer that the output
// thread drains; everything it reports reaches the UI thread queued.
class CdAudioDriver : public MciDriver {
    Q_OBJECT
public:
    // `soundServer` is shared by the outputs of the drivers one maker makes.
    explicit CdAudioDriver(CdDisc::ReadMethod method = CdDisc::ReadMethod::Auto,
                           std::shared_ptr<SoundServerRetry> soundServer = {},
                           QObject* parent = nullptr);
    ~CdAudioDriver() override;

    // An empty name (or a ".cda" track file) means the disc in the drive:
    // VISTREL_CD_DEVICE when set, else the default drive. Any other name is a
    // drive or a disc image.
    void open(const QString& fileName) override;
    void close() override;

    int unitsPerSecond() const override { return CdDisc::FramesPerSecond; }
    qint64 length() const override;
    QVector<Track> tracks() const override;

    qint64 position() const override;
    void seek(qint64 pos) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;

    bool trayOpen() const override;
    bool ready() const override;

    // The output, for tests that want to know which one plays.
    const PcmOutput* output() const;

private:
    class Stream;
    void stopStream();
    void streamReady();
    void streamFailed(const QString& reason);
    void drained();

    CdDisc::ReadMethod m_method;
    std::unique_ptr<CdDisc> m_disc;
    std::unique_ptr<PcmOutput> m_output;
    std::shared_ptr<Stream> m_stream;
    UiPost m_post{this};        // renewed with every stream
    qint64 m_position = 0;      // where play started, or where the device stands
    mutable qint64 m_shown = 0; // the last position reported while playing
    bool m_playing = false;
};
