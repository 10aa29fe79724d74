#pragma once

#include "platform/MciDriver.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

enum TMPDeviceTypes { dtAutoSelect, dtAVIVideo, dtCDAudio, dtSequencer };
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPTimeFormats { tfMilliseconds = 0, tfTMSF = 10 };
enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// The MCI device component. It is never shown: the form uses it only as the
// engine for audio CDs, MIDI and files the movie control could not open.
// The device semantics are implemented here once; the media work is done by a
// driver (MciDriver) chosen at Open.
//
// Every operation on a device that is not open throws EMCIDeviceError
// "No MCI device open". Packed values put byte 0 in the least significant
// position: a tfTMSF position is track | min << 8 | sec << 16 | frame << 24, a
// CD length min | sec << 8 | frame << 16.
class TMediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit TMediaPlayer(std::unique_ptr<MciDriverFactory> factory, QObject* parent = nullptr);
    ~TMediaPlayer() override;

    TMPDeviceTypes DeviceType() const;
    void SetDeviceType(TMPDeviceTypes type);
    QString FileName() const;
    void SetFileName(const QString& fileName);
    bool Enabled() const;
    void SetEnabled(bool on);
    bool AutoRewind() const;
    void SetAutoRewind(bool on);

    // Closes an open device first; throws EMCIDeviceError when the media
    // cannot be opened. A driver that learns what the media holds from the
    // event loop (the generic one) leaves the device open but still opening:
    // it reads as empty media whose Mode() is mpNotReady, the commands given
    // meanwhile are kept and carried out in order once OnOpenComplete comes,
    // or dropped with OnOpenError, which leaves the device closed as a failed
    // Open does. Close() ends the open quietly.
    void Open();
    void Close();
    bool IsOpen() const;

    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Step();
    void Back();

    qint64 Position() const;
    void SetPosition(qint64 position);
    qint64 Length() const;
    int Tracks() const;
    qint64 TrackLength(int track) const;
    qint64 TrackPosition(int track) const;
    // The same values in milliseconds whatever the time format: reading
    // them leaves the format alone.
    qint64 PositionMs() const;
    qint64 LengthMs() const;
    qint64 TrackPositionMs(int track) const;
    qint64 TrackLengthMs(int track) const;
    // A track's title and performer where the media names them (a CD rip's
    // sheet); empty otherwise.
    QString TrackTitle(int track) const;
    QString TrackPerformer(int track) const;
    TMPModes Mode() const;
    TMPTimeFormats TimeFormat() const;
    void SetTimeFormat(TMPTimeFormats format);
    qint64 Frames() const;

    bool Notify() const;
    void SetNotify(bool on);
    TMPNotifyValues NotifyValue() const;

    // The driver of the open device, or null (for tests and diagnostics).
    MciDriver* driver() const;

signals:
    // A command issued with a completion notice has completed; NotifyValue()
    // tells how.
    void OnNotify();
    // An Open that returned while the device was still opening has ended:
    // the media is open, or it failed for `message` (what Open would have
    // thrown) and the device is closed.
    void OnOpenComplete();
    void OnOpenError(const QString& message);

private:
    MciDriver& openDriver() const;
    void postNotice(TMPNotifyValues value);
    void abortPlayNotice();
    void driverEnded();
    void driverFailed(const QString& reason);
    void driverOpened();
    void driverOpenFailed(const QString& reason);
    void mediaKnown();
    // While the device opens: keeps the command for later, true. Otherwise
    // false, and the caller carries it out now.
    bool keep(std::function<void()> command);
    template <typename Work> bool runCommand(bool notice, Work&& work);
    void seekStopped(qint64 pos);
    void startPlay(bool notice);
    void playCommand(bool notice);
    void stepBy(int direction);

    struct Private;
    std::unique_ptr<Private> d;
};
