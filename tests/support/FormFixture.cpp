#include "support/FormFixture.h"

#include "app/TOpenDialog.h"
#include "ui_main_form.h"

#include <QTimer>

FormFixture::FormFixture() {
    movie = new FakeMovie;
    drivers = new FakeMciDriverFactory;
    player = new TMediaPlayer(std::unique_ptr<MciDriverFactory>(drivers));
    m_form = std::make_unique<TMainForm>(movie, player);
    m_form->Timer1->stop();
    m_form->ShowErrorBox = [this](const QString& message) { errors.append(message); };
    m_form->Terminate = [this] { ++terminations; };
    m_form->OpenFileDialog->Answer = [this](const TOpenDialog&) -> std::optional<QString> {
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

void FormFixture::answerDialog(const QString& fileName) {
    m_answers.append(fileName);
}

void FormFixture::cancelDialog() {
    m_answers.append(std::nullopt);
}

void FormFixture::startTimer() {
    m_form->Timer1->start();
}
