#pragma once

#include "app/TMainForm.h"
#include "fakes/FakeMciDriver.h"
#include "fakes/FakeMovie.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TMainForm;
}
class QPrinter;
class QTimer;
class TOpenDialog;

// A main window over fake engines for tests. The error box and the end of the
// program are recorded instead of shown; the open dialog answers from a queue
// (an empty queue cancels it); Timer1 is stopped so that a tick happens only
// when the test runs Timer1Timer (call startTimer() for the real 100 ms tick).
class FormFixture {
public:
    FormFixture();
    // The same over a movie control of the caller's (taken over by the form);
    // `movie` is null then.
    explicit FormFixture(TActiveMovie* ownMovie);
    ~FormFixture();

    TMainForm* form() const { return m_form.get(); }
    TMainForm* operator->() const { return m_form.get(); }
    // The form's own parts, as the tests look at them.
    Ui::TMainForm& ui() const;
    QTimer* timer() const;
    TOpenDialog* dialog() const;
    QImage& frameBitmap() const;
    ViewState& state() const;
    // Replace the error box, the end of the program and the print dialog.
    void setErrorBox(std::function<void(const QString&)> show);
    void setTerminate(std::function<void()> terminate);
    void setPrintDialog(std::function<bool(QPrinter&)> exec);

    FakeMovie* movie = nullptr;
    FakeMciDriverFactory* drivers = nullptr; // owned by the MCI device
    TMediaPlayer* player = nullptr;

    QStringList errors;   // messages of the error boxes, in order
    int terminations = 0; // how often the program was asked to end
    int dialogsShown = 0; // how often the open dialog was shown

    // The next open dialog returns this file (or is cancelled).
    void answerDialog(const QString& fileName);
    void cancelDialog();

    void startTimer();

    // The form's own routines, run as the form runs them.
    void cleanUpForm() const;
    QImage silverPanelPicture() const;

private:
    QList<std::optional<QString>> m_answers;
    std::unique_ptr<TMainForm> m_form;
};
