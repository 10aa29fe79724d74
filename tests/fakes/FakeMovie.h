#pragma once

#include "platform/TActiveMovie.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// A scriptable movie control for tests: no engine, no window system needs.
//
// Its values are plain public fields the test sets directly (no call is
// recorded for that); the control's own methods and setters record each call
// in `calls` ("Run", "SetFileName:/x.avi", "SetCurrentPosition:1.5", ...) and
// change the fields as the real control would.
//
// Opening: SetFileName with a non-empty name opens the file, paused at 0. How
// the result arrives is chosen by `openTiming`:
//   Nested  - OnOpenComplete or OnError is emitted inside SetFileName;
//   Queued  - it is emitted from the event loop after SetFileName returned;
//   Manual  - it waits until the test calls finishOpen().
// Which of the two arrives is chosen by `openFails` (with errorSCode,
// errorDescription, errorSource). On open complete the control takes the size
// `pictureSize`, as the real one takes the picture's size.
class FakeMovie : public TActiveMovie {
    Q_OBJECT
public:
    enum class Timing { Nested, Queued, Manual };

    explicit FakeMovie(QWidget* parent = nullptr);
    ~FakeMovie() override;

    // --- the script -------------------------------------------------------
    Timing openTiming = Timing::Nested;
    bool openFails = false;
    int errorSCode = -1;
    QString errorDescription = QStringLiteral("Cannot open the file");
    QString errorSource = QStringLiteral("FakeMovie");
    QSize pictureSize{320, 240};
    // Sizes taken by SetMovieWindowSize(n); a size not listed leaves it as is.
    QHash<int, QSize> windowSizes;

    QString fileName;
    double duration = 10.0;
    double position = 0.0;
    int playCount = 1;
    double selectionStart = 0.0;
    int state = Stopped;
    double rate = 1.0;
    int displayMode = 0;
    int movieWindowSize = 0;
    bool fullScreen = false;
    QImage frame;
    bool hasVideo = false; // what HasVideo() reports once a file is open

    // The next access whose name is `what` throws VistrelError(message). A
    // getter's name is its own ("Duration", "CurrentState"); a setter's
    // "SetRate" etc.; "Run", "Pause", "Stop", "CurrentFrame"; "*get" stands for
    // whichever getter is read next and "*" for whichever access comes next.
    void throwOnNext(const QString& what,
                     const QString& message = QStringLiteral("The movie control failed"));

    // --- what happened ----------------------------------------------------
    QStringList calls;
    // How often each getter has been read ("Duration", "CurrentPosition", ...).
    mutable QHash<QString, int> reads;
    int callCount(const QString& name) const; // calls whose name (before ':') is name
    void clearLog();

    // Delivers a pending open (Manual timing, or Queued before the event loop
    // ran). Returns false when none was pending.
    bool finishOpen();
    bool openPending() const { return m_pending; }
    // Raises OnError now, as a failure during playback would.
    void raiseError(int sCode, const QString& description,
                    const QString& source = QStringLiteral("FakeMovie"));
    // Advances the clock by `seconds` of media (in the display unit): while
    // running the position moves on; at the end the control starts the next
    // play while PlayCount allows, else it stands stopped at the end.
    void advance(double seconds);

    // --- TActiveMovie ------------------------------------------------------
    QString FileName() const override;
    void SetFileName(const QString& fileName) override;
    double Duration() const override;
    double CurrentPosition() const override;
    void SetCurrentPosition(double position) override;
    int PlayCount() const override;
    void SetPlayCount(int count) override;
    double SelectionStart() const override;
    void SetSelectionStart(double position) override;
    int CurrentState() const override;
    double Rate() const override;
    void SetRate(double rate) override;
    int DisplayMode() const override;
    void SetDisplayMode(int mode) override;
    int MovieWindowSize() const override;
    void SetMovieWindowSize(int size) override;
    bool FullScreenMode() const override;
    void SetFullScreenMode(bool on) override;
    void Run() override;
    void Pause() override;
    void Stop() override;
    QImage CurrentFrame() const override;
    bool HasVideo() const override;

protected:
    // Shows `frame` filling the control, as the real one shows its picture.
    void paintEvent(QPaintEvent* event) override;

private:
    void get(const char* name) const;
    void call(const QString& name, const QString& argument = QString());
    void deliver();

    mutable QHash<QString, QString> m_throwNext;
    bool m_pending = false;
    int m_playsDone = 0;
    quint64 m_openSerial = 0;
};
