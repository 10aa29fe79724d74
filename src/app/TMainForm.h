#pragma once

#include "app/Help.h"
#include "app/ViewState.h"
#include "app/WindowCommands.h"
#include "core/Player.h"
#include "platform/TActiveMovie.h"
#include "platform/TMediaPlayer.h"

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TMainForm;
}
class QAction;
class QPrinter;
class QTimer;
class TOpenDialog;
class TMediaAboutBox;
class HandlerGuard;
class MenuClicks;

// The main window, a view of the player: its handlers ask the player and show
// what it says. The handlers are defined in app/form/, a file for each group
// of commands.
class TMainForm : public QMainWindow, public WindowCommands {
    Q_OBJECT
public:
    // Takes ownership of both engines. Movie1 becomes the child of SilverPanel.
    TMainForm(TActiveMovie* movie, TMediaPlayer* player, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The playback state and its commands.
    Player& player() const override { return *m_player; }
    // The program's help file: the help book's contents page, set again when
    // the program's own help window shows it.
    QString HelpFile() const { return m_helpFile; }
    void SetHelpFile(const QString& file) { m_helpFile = file; }

    // The About box, made by the program entry after the form; not owned.
    bool HasAboutBox() const { return MediaAboutBox != nullptr; }
    void SetAboutBox(TMediaAboutBox* box) { MediaAboutBox = box; }

    // The 100 ms status tick, as Timer1 runs it.
    void Timer1Timer();

    // The Open command without its dialog: a file named from outside the
    // window (command line, a drop, the desktop) takes the same road as one
    // chosen in the dialog.
    void OpenNamedFile(const QString& fileName) override;
    // Runs work that comes from outside the window's own controls (the
    // desktop, a drop) through the same guard as every handler: an error ends
    // that work only and shows in the standard error box.
    void RunHandler(const std::function<void()>& handler) override;
    // The buttons take the enabled states of their menu entries.
    void ButtonUpdate();

    // Button handlers.
    void PlayBtnClick();
    void PauseBtnClick();
    void StopBtnClick();
    void RewBtnClick();
    void RewindBtnClick();
    void ForwardBtnClick();
    void FwdBtnClick();
    void msHalfBtnClick();
    void msOriginalBtnClick();
    void msOriginalPlusHalfBtnClick();
    void msTwiceBtnClick();
    void ShuffleBtnClick();
    void LoopBtnClick();
    void BarGuageBtnClick();
    void FSBtnClick();
    void ScreenSizeBtnClick();
    void Edit1Change();
    void SnapBtnClick();
    void WallpaperBtnClick();
    void PrintBtnClick();

    // Menu handlers.
    void Open1Click();
    void Exit1Click();
    void Play1Click();
    void Pause1Click();
    void Stop1Click();
    void Rewind1Click();
    void Forward1Click();
    void CueReview1Click();
    void CueForward1Click();
    void Snapshot1Click();
    void ToWallpaper1Click();
    void ToPrinter1Click();
    void CDAudio1Click();
    void MIDI1Click();
    void WAV1Click();
    void VideoAVI1Click();
    void MPEGVideo1Click();
    void MPEGAudio1Click();
    void QuickTimeVideo1Click();
    void AIFF1Click();
    void Other1Click();
    void Loop1Click();
    void Shuffle1Click();
    void ProgressBar1Click();
    void FS1Click();
    void CycleVideoSize1Click();
    void MS05XClick();
    void MS10XClick();
    void MS15XClick();
    void MS20XClick();
    void Help2Click();
    void About1Click();
    void TechSupport1Click();
    void VistrelHomePage1Click();
    void MTS2Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // A file dropped on the window opens as from File, Open.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The test kits look at the controls and replace the boxes.
    friend class FormFixture;
    friend struct Program;

    // What the desktop's media controls ask of the window (WindowCommands).
    void ChooseSpeed(double rate) override;
    void RunCommand(Command command) override;
    void Raise() override;

    // What the player tells.
    void Movie1OpenComplete();
    void Movie1Error(const QString& Description);
    void MCIErrorTrap();
    void showKind(Player::Kind kind);
    void showMediaTaken(MediaRoute route);
    // The commands the player offers, on their menu entries and the cue box;
    // the buttons copy them at once when all are switched together, else at
    // the next tick.
    void showReachable();
    void showLoop(bool on);
    void showShuffle(bool on);
    void showUnit(int unit);
    void showSize(int step);
    void showRate(double rate);
    // Shows what a status display shows.
    void showDisplay(const Player::Display& display);

    // Shared methods.
    void CleanUpForm();
    void CDDisplay(const Player::DiscReading& disc);
    void MIDIDisplay(const Player::Reading& reading);
    void MovieDisplay(const Player::Reading& reading);
    // The picture of SilverPanel at its size: bevels, silver frame and the
    // movie control's current frame in its place.
    QImage SilverPanelPicture();

    void FormCreate();
    void FormResize();
    void FormClose();
    void UncheckAllMedia();
    // The printer the print dialog offers, made when first needed.
    QPrinter& PrintDialog1();
    // The steps a button shares with its menu entry.
    void toggleGauge();
    void snapshot();
    void toWallpaper();
    void toPrinter();
    void chooseSpeed(double rate);

    void connectHandlers();
    void connectPlayer();
    void fitOuterSize();
    // Reports a failed open and ends the program.
    void reportAndEnd(const QStringList& lines);
    // Shows num / den * 100 on the gauge.
    void setGauge(double num, double den);

    // The controls of the form description, under their own names.
    std::unique_ptr<Ui::TMainForm> ui;
    TActiveMovie* Movie1 = nullptr;
    TMediaPlayer* MediaPlayer1 = nullptr;
    QTimer* Timer1 = nullptr;
    TOpenDialog* OpenFileDialog = nullptr;
    QImage FrameBitmap;
    ViewState State;
    TMediaAboutBox* MediaAboutBox = nullptr;

    // Shows a modal error box with one OK button; tests replace it.
    std::function<void(const QString& message)> ShowErrorBox;
    // Asks the application to end; tests replace it.
    std::function<void()> Terminate;
    // Shows the print dialog for `printer`; true when the user chose to
    // print. Tests replace it.
    std::function<bool(QPrinter& printer)> ExecPrintDialog;

    Player* m_player = nullptr;
    std::unique_ptr<HandlerGuard> m_guard;
    std::unique_ptr<QPrinter> m_printer;
    MenuClicks* m_menuClicks = nullptr;
    bool m_created = false;
    QString m_helpFile = QString::fromLatin1(HelpContentsPage);
};
