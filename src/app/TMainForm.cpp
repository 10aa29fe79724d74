#include "app/TMainForm.h"

#include "app/Guard.h"
#include "app/TOpenDialog.h"
#include "app/form/PlaybackText.h"
#include "platform/widgets/EditKeys.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/MenuClicks.h"
#include "platform/widgets/TLabel.h"
#include "ui_main_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QTimer>

namespace {
// The open dialog's entries, numbered from 1: MIDI, wave audio, AVI, MPEG
// video, MPEG audio, QuickTime, CD audio, AIFF, all files. The dialog shows
// each description in the user's language and matches the patterns as written.
struct OpenFilterEntry {
    const char* description;
    const char* patterns;
};
constexpr OpenFilterEntry OpenFilter[] = {
    {QT_TRANSLATE_NOOP("TOpenDialog", "MIDI Sequencer (*.MID, *.RMI)"), "*.MID;*.RMI"},
    {QT_TRANSLATE_NOOP("TOpenDialog", "Wave Audio (*.WAV)"), "*.WAV"},
    {QT_TRANSLATE_NOOP("TOpenDialog", "Windows Video (*.AVI)"), "*.AVI"},
    {QT_TRANSLATE_NOOP("TOpenDialog", "MPEG Video (*.MPEG, *.MPG, *.MPE, *.MPV)"),
     "*.MPEG;*.MPG;*.MPE;*.MPV"},
    {QT_TRANSLATE_NOOP("TOpenDialog", "MPEG Audio (*.MP2, *.MP3, *.MPA)"), "*.MP2;*.MP3;*.MPA"},
    {QT_TRANSLATE_NOOP("TOpenDialog", "Quicktime Video (*.QT, *.MOV)"), "*.QT;*.MOV"},
    {QT_TRANSLATE_NOOP("TOpenDialog", "Compact Disc Audio (*.CDA)"), "*.CDA"},
    {QT_TRANSLATE_NOOP("TOpenDialog", "Audio Interchange File Format (*.AIFF, *.AIF, *.AIFC)"),
     "*.AIFF;*.AIF;*.AIFC"},
    {QT_TRANSLATE_NOOP("TOpenDialog", "All files (*.*)"), "*.*"},
};

// The filter in the dialog's "description|patterns|..." form, in English.
QString OpenFilterText() {
    QStringList parts;
    for (const OpenFilterEntry& entry : OpenFilter)
        parts << QString::fromLatin1(entry.description) << QString::fromLatin1(entry.patterns);
    return parts.join(QLatin1Char('|'));
}

const QSize DesignOuterSize(640, 480);
constexpr int TimerInterval = 100; // ms

using Handler = void (TMainForm::*)();
} // namespace

TMainForm::TMainForm(TActiveMovie* movie, TMediaPlayer* player, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), Movie1(movie),
      MediaPlayer1(player) {
    Q_ASSERT(Movie1 && MediaPlayer1);
    ui->setupUi(this);
    // "System" is the desktop's sans-serif font; labels keep their own faces.
    setFont(SystemFont(13));
    ApplyFontPixelSizes(this);
    for (TLabel* label : findChildren<TLabel*>())
        label->adjustSize();

    ShowErrorBox = [this](const QString& message) {
        ExecErrorBox(this, QGuiApplication::applicationDisplayName(), message);
    };
    Terminate = [] { QCoreApplication::quit(); };
    ExecPrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    m_guard = std::make_unique<HandlerGuard>([this](const QString& message) {
        if (ShowErrorBox)
            ShowErrorBox(message);
    });

    // The movie control lives inside the silver frame, hidden until media
    // opens; the MCI device never shows and starts switched off.
    Movie1->setParent(ui->SilverPanel);
    Movie1->setObjectName(QStringLiteral("Movie1"));
    Movie1->setGeometry(8, 8, 193, 161);
    Movie1->setFocusPolicy(Qt::NoFocus);
    Movie1->hide();
    MediaPlayer1->setParent(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    m_player = new Player(*Movie1, *MediaPlayer1, this);
    // The engines' events run as handlers do: an error ends that work only
    // and shows in the standard error box.
    m_player->setEventRunner([this](const std::function<void()>& event) { m_guard->Run(event); });
    // The silver frame takes no input of its own; the movie control inside
    // it does.
    ui->SilverPanel->setTakesInput(false);

    OpenFileDialog = new TOpenDialog(this);
    OpenFileDialog->SetFilter(OpenFilterText());

    KeepTypingKeys(ui->Edit1);
    setAcceptDrops(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerInterval);

    connectHandlers();
    connectPlayer();
    Timer1->start();

    m_created = true;
    m_guard->Run([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
    // No engine event may reach a form that is half destroyed.
    Timer1->stop();
    Movie1->disconnect(this);
    MediaPlayer1->disconnect(this);
    delete Movie1;
    delete MediaPlayer1;
}

void TMainForm::connectHandlers() {
    auto guarded = [this](Handler handler) {
        return [this, handler] { m_guard->Run([this, handler] { (this->*handler)(); }); };
    };

    // Menu entries: the handler runs only while the entry is enabled.
    m_menuClicks = new MenuClicks(this);
    m_menuClicks->addRadioItems(findChildren<QAction*>());
    const std::pair<QAction*, Handler> items[] = {
        {ui->Open1, &TMainForm::Open1Click},
        {ui->Exit1, &TMainForm::Exit1Click},
        {ui->Play1, &TMainForm::Play1Click},
        {ui->Pause1, &TMainForm::Pause1Click},
        {ui->Stop1, &TMainForm::Stop1Click},
        {ui->Rewind1, &TMainForm::Rewind1Click},
        {ui->Forward1, &TMainForm::Forward1Click},
        {ui->CueReview1, &TMainForm::CueReview1Click},
        {ui->CueForward1, &TMainForm::CueForward1Click},
        {ui->Snapshot1, &TMainForm::Snapshot1Click},
        {ui->ToWallpaper1, &TMainForm::ToWallpaper1Click},
        {ui->ToPrinter1, &TMainForm::ToPrinter1Click},
        {ui->CDAudio1, &TMainForm::CDAudio1Click},
        {ui->MIDI1, &TMainForm::MIDI1Click},
        {ui->WAV1, &TMainForm::WAV1Click},
        {ui->VideoAVI1, &TMainForm::VideoAVI1Click},
        {ui->MPEGVideo1, &TMainForm::MPEGVideo1Click},
        {ui->MPEGAudio1, &TMainForm::MPEGAudio1Click},
        {ui->QuickTimeVideo1, &TMainForm::QuickTimeVideo1Click},
        {ui->AIFF1, &TMainForm::AIFF1Click},
        {ui->Other1, &TMainForm::Other1Click},
        {ui->Loop1, &TMainForm::Loop1Click},
        {ui->Shuffle1, &TMainForm::Shuffle1Click},
        {ui->ProgressBar1, &TMainForm::ProgressBar1Click},
        {ui->FS1, &TMainForm::FS1Click},
        {ui->CycleVideoSize1, &TMainForm::CycleVideoSize1Click},
        {ui->MS05X, &TMainForm::MS05XClick},
        {ui->MS10X, &TMainForm::MS10XClick},
        {ui->MS15X, &TMainForm::MS15XClick},
        {ui->MS20X, &TMainForm::MS20XClick},
        {ui->Help2, &TMainForm::Help2Click},
        {ui->About1, &TMainForm::About1Click},
        {ui->TechSupport1, &TMainForm::TechSupport1Click},
        {ui->VistrelHomePage1, &TMainForm::VistrelHomePage1Click},
        {ui->MTS2, &TMainForm::MTS2Click},
    };
    for (const auto& [item, handler] : items)
        m_menuClicks->connectItem(item, guarded(handler));

    // Buttons: a click by the user. Code runs the handlers directly.
    const std::pair<QAbstractButton*, Handler> buttons[] = {
        {ui->PlayBtn, &TMainForm::PlayBtnClick},
        {ui->PauseBtn, &TMainForm::PauseBtnClick},
        {ui->StopBtn, &TMainForm::StopBtnClick},
        {ui->RewBtn, &TMainForm::RewBtnClick},
        {ui->RewindBtn, &TMainForm::RewindBtnClick},
        {ui->ForwardBtn, &TMainForm::ForwardBtnClick},
        {ui->FwdBtn, &TMainForm::FwdBtnClick},
        {ui->ShuffleBtn, &TMainForm::ShuffleBtnClick},
        {ui->LoopBtn, &TMainForm::LoopBtnClick},
        {ui->BarGuageBtn, &TMainForm::BarGuageBtnClick},
        {ui->FSBtn, &TMainForm::FSBtnClick},
        {ui->ScreenSizeBtn, &TMainForm::ScreenSizeBtnClick},
        {ui->SnapBtn, &TMainForm::SnapBtnClick},
        {ui->WallpaperBtn, &TMainForm::WallpaperBtnClick},
        {ui->PrintBtn, &TMainForm::PrintBtnClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QAbstractButton::clicked, this, guarded(handler));

    // Radio buttons: whenever one becomes checked, by the user or by code.
    const std::pair<QAbstractButton*, Handler> radios[] = {
        {ui->msHalfBtn, &TMainForm::msHalfBtnClick},
        {ui->msOriginalBtn, &TMainForm::msOriginalBtnClick},
        {ui->msOriginalPlusHalfBtn, &TMainForm::msOriginalPlusHalfBtnClick},
        {ui->msTwiceBtn, &TMainForm::msTwiceBtnClick},
    };
    for (const auto& [radio, handler] : radios) {
        connect(radio, &QAbstractButton::toggled, this, [run = guarded(handler)](bool on) {
            if (on)
                run();
        });
    }

    connect(ui->Edit1, &QLineEdit::textChanged, this, guarded(&TMainForm::Edit1Change));

    // The tick asks the player to tick and shows what it found.
    connect(Timer1, &QTimer::timeout, this,
            [this] { m_guard->RunTick([this] { Timer1Timer(); }); });
}

// The window shows what the player tells.
void TMainForm::connectPlayer() {
    Player* player = m_player;
    connect(player, &Player::kindChosen, this, &TMainForm::showKind);
    connect(player, &Player::opening, this,
            [this](const QString& fileName) { ui->FilePlaying->setText(FileNamePart(fileName)); });
    connect(player, &Player::mediaTaken, this, &TMainForm::showMediaTaken);
    connect(player, &Player::movieReady, this, &TMainForm::Movie1OpenComplete);
    connect(player, &Player::discPlayStarted, this,
            [this] { ui->FilePlaying->setText(tr("CD Audio File")); });
    connect(player, &Player::displayed, this, &TMainForm::showDisplay);
    connect(player, &Player::reachableChanged, this, &TMainForm::showReachable);
    connect(player, &Player::loopChanged, this, &TMainForm::showLoop);
    connect(player, &Player::shuffleChanged, this, &TMainForm::showShuffle);
    connect(player, &Player::unitChanged, this, &TMainForm::showUnit);
    connect(player, &Player::sizeChanged, this, &TMainForm::showSize);
    connect(player, &Player::rateChanged, this, &TMainForm::showRate);
    connect(player, &Player::openFailed, this,
            [this](Player::OpenFailure failure, const QString&, const QString& description) {
                if (failure == Player::OpenFailure::Movie)
                    Movie1Error(description);
                else
                    MCIErrorTrap();
            });
}

void TMainForm::RunHandler(const std::function<void()>& handler) {
    m_guard->Run(handler);
}

void TMainForm::RunCommand(Command command) {
    switch (command) {
    case Command::Play:
        m_player->play();
        break;
    case Command::Pause:
        m_player->pause();
        break;
    case Command::Stop:
        m_player->stop();
        break;
    case Command::Forward:
        m_player->forward();
        break;
    case Command::Rewind:
        m_player->rewind();
        break;
    case Command::Exit:
        Exit1Click();
        break;
    default:
        break;
    }
}

void TMainForm::Raise() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TMainForm::FormCreate() {
    // The plain navigation keys, assigned once more.
    ui->CueReview1->setShortcut(QKeySequence(Qt::Key_Left));
    ui->CueForward1->setShortcut(QKeySequence(Qt::Key_Right));
    ui->Pause1->setShortcut(QKeySequence(Qt::Key_Down));
    ui->Play1->setShortcut(QKeySequence(Qt::Key_Up));
    ui->Forward1->setShortcut(QKeySequence(Qt::Key_End));
    ui->Rewind1->setShortcut(QKeySequence(Qt::Key_Home));

    FrameBitmap = QImage();
    OpenFileDialog->SetFilterIndex(9);

    State.ProgressBarOn = true;

    UncheckAllMedia();
    CleanUpForm();

    State.PositionDecimals = 2;
    m_player->setCueInterval(1.0);
    State.PositionUnitText = tr("Seconds: ");
}

void TMainForm::FormResize() {
    CleanUpForm();
}

void TMainForm::FormClose() {
    FrameBitmap = QImage();
}

void TMainForm::Exit1Click() {
    if (Terminate)
        Terminate();
}

void TMainForm::CleanUpForm() {
    // W and H are the outer size of the window: frame, title bar and menu bar
    // included. Panel positions are within the client area below the menu.
    const QRect frame = frameGeometry();
    const int W = frame.width();
    const int H = frame.height();

    QWidget* tool = ui->ToolPanel;
    QWidget* options = ui->OptionsPanel;
    QWidget* interval = ui->IntervalPanel;
    TPanel* silver = ui->SilverPanel;

    tool->move(W / 2 - tool->width() / 2, H - tool->height() - 50);

    const int rowWidth = tool->width() + options->width() + interval->width() + 10;
    if (rowWidth >= W) {
        // Stacked: the side panels stand on the tool panel, flush with its ends.
        options->move(tool->x(), H - tool->height() - (options->height() + 54));
        interval->move(tool->x() + tool->width() - interval->width(),
                       H - tool->height() - (interval->height() + 54));
    } else {
        // One row, touching.
        options->move(tool->x() - options->width(), tool->y());
        interval->move(tool->x() + tool->width(), tool->y());
    }

    const int bevel = silver->bevelWidth();
    silver->move(silver->x(), 2);
    Movie1->move(Movie1->x(), silver->y() + 2 * bevel + 2);
    silver->move(W / 2 - Movie1->width() / 2 - 2 * bevel, silver->y());
    Movie1->move(6, Movie1->y());
    silver->resize(Movie1->width() + 12, Movie1->height() + 2 * bevel + 8);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_created)
        m_guard->Run([this] { FormResize(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    m_guard->Run([this] { FormClose(); });
    event->accept();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    fitOuterSize();
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    fitOuterSize();
}

void TMainForm::fitOuterSize() {
    // The design size is the outer size. A window manager adds its frame
    // once the window is shown; take it off the client size then, unless the
    // window has been resized already.
    if (!isVisible() || isMaximized() || isFullScreen() || size() != DesignOuterSize)
        return;
    const QSize frame = frameGeometry().size();
    if (frame == size())
        return;
    resize(DesignOuterSize - (frame - size()));
}
