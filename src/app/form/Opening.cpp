// The Open command and what the window shows of an open: the player stops and
// closes what the device holds, chooses the kind by the file's extension and
// opens the media on the kind's engine; the window shows the file's name, the
// kind's labels and, once the movie control reports its media open, fits the
// silver frame around the picture.
#include "app/TMainForm.h"
#include "app/TOpenDialog.h"
#include "app/form/PlaybackText.h"
#include "ui_main_form.h"

void TMainForm::Open1Click() {
    m_player->closeForOpen();
    if (!OpenFileDialog->Execute())
        return;
    m_player->open(OpenFileDialog->FileName());
}

void TMainForm::OpenNamedFile(const QString& fileName) {
    m_player->closeForOpen();
    OpenFileDialog->SetFileName(fileName);
    m_player->open(fileName);
}

// The engine has the file: name the kind of media it plays.
void TMainForm::showMediaTaken(MediaRoute route) {
    ui->TotalFrames->setText(tr("Length in "));
    ui->msCapLabel->setText(route == mrMovie ? tr("Video Speed") : tr("Audio Speed"));
}

// The file is open: fit the silver frame around the picture (the movie waits
// paused). The dialog's name is emptied, so the next dialog starts with an
// empty field.
void TMainForm::Movie1OpenComplete() {
    CleanUpForm();
    OpenFileDialog->SetFileName(QString());
}
