/*
 * Builds a main form over fake drivers and routes its error box, termination and open dialog into
 * the fixture's own records. The callbacks capture this fixture; m_form is the last member and so
 * is destroyed first, while the records they write to still exist.
 */
#include "support/FormFixture.h"

#include "app/TOpenDialog.h"
#include "ui_main_form.h"

#include <QTimer>

FormFixture::FormFixture() : FormFixture(new FakeMovie) {
    // The cast holds only because the delegated constructor was given a FakeMovie; the other
    // constructor leaves movie null.
    movie = static_cast<FakeMovie*>(m_form->Movie1);
}

FormFixture::FormFixture(TActiveMovie* ownMovie) {
    drivers = new FakeMciDriverFactory;
    player = new TMediaPlayer(std::unique_ptr<MciDriverFactory>(drivers));
    m_form = std::make_unique<TMainForm>(ownMovie, player);
    m_form->Timer1->stop();
    m_form->ShowErrorBox = [this](const QString& message) { errors.append(message); };
    m_form->Terminate = [this] { ++terminations; };
    m_form->OpenFileDialog->Answer = [this](const TOpenDialog&) -> std::optional<QString> {
        // Counted before the queue is looked at, so cancelled dialogs count too. After
        // answerDialog("a") and cancelDialog(), three dialogs give "a", cancel, cancel, and
        // dialogsShown is 3.
        ++dialogsShown;
        if (m_answers.isEmpty())
            return std::nullopt;
        return m_answers.takeFirst();
    };
}

FormFixture::~FormFixture() = default;

Ui::TMainForm& FormFixture::ui() const {
    return *m_form->ui;
}

QTimer* FormFixture::timer() const {
    return m_form->Timer1;
}

TOpenDialog* FormFixture::dialog() const {
    return m_form->OpenFileDialog;
}

QImage& FormFixture::frameBitmap() const {
    return m_form->FrameBitmap;
}

ViewState& FormFixture::state() const {
    return m_form->State;
}

void FormFixture::setErrorBox(std::function<void(const QString&)> show) {
    // This replaces the recording callback, so errors gets no further messages unless the new one
    // adds them.
    m_form->ShowErrorBox = std::move(show);
}

void FormFixture::setTerminate(std::function<void()> terminate) {
    m_form->Terminate = std::move(terminate);
}

void FormFixture::setPrintDialog(std::function<bool(QPrinter&)> exec) {
    m_form->ExecPrintDialog = std::move(exec);
}

void FormFixture::answerDialog(const QString& fileName) {
    m_answers.append(fileName);
}

void FormFixture::cancelDialog() {
    // A queued cancel is needed when a later dialog is to be answered; at the end of the queue it
    // changes nothing.
    m_answers.append(std::nullopt);
}

void FormFixture::startTimer() {
    m_form->Timer1->start();
}

void FormFixture::cleanUpForm() const {
    m_form->CleanUpForm();
}

QImage FormFixture::silverPanelPicture() const {
    return m_form->SilverPanelPicture();
}
