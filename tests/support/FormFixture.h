#pragma once

#include "app/TMainForm.h"
#include "fakes/FakeMciDriver.h"
#include "fakes/FakeMovie.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace Ui {
class TMainForm;
}

// A main window over fake engines for tests. The error box and the end of the
// program are recorded instead of shown; the open dialog answers from a queue
// (an empty queue cancels it); Timer1 is stopped so that a tick happens only
// when the test runs Timer1Timer (call startTimer() for the real 100 ms tick).
class FormFixture {
public:
    FormFixture();
    ~FormFixture();

    TMainForm* form() const { return m_form.get(); }
    TMainForm* operator->() const { return m_form.get(); }
    Ui::TMainForm& ui() const;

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

private:
    QList<std::optional<QString>> m_answers;
    std::unique_ptr<TMainForm> m_form;
};
