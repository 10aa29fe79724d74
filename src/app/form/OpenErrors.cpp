// Failures of the engines while media opens, as the player reports them: the
// Other kind falls back from the movie control to the MCI device without a
// word (the player does that); every other failure is explained in an error
// box and the program ends.
#include "app/Guard.h"
#include "app/TMainForm.h"
#include "ui_main_form.h"

#include <QStringList>

// Shows the report and asks the application to end. The player has stopped
// touching the engines, and the tick (which goes on while the box is open)
// leaves them alone.
void TMainForm::reportAndEnd(const QStringList& lines) {
    {
        const HandlerGuard::ModalLevel level(*m_guard);
        ShowErrorBox(lines.join(QLatin1Char('\n')));
    }
    Terminate();
}

namespace {
// The end of both reports: the program closes.
QString closingWords() {
    return TMainForm::tr("Vistrel will now close to clear memory and preserve\n"
                         "system integrity.\n"
                         "You may restart Vistrel to try a different media type.");
}
} // namespace

void TMainForm::Movie1Error(const QString& Description) {
    reportAndEnd({
        tr("This file type, %1\ncaused the following error:").arg(m_player->extension()),
        Description,
        QString(),
        tr("The hardware or software drivers to play this file\n"
           "type may be not installed or may not be supported."),
        QString(),
        tr("If you have successfully opened this file type before, \n"
           "there may be a DirectMedia device driver problem."),
        QString(),
        closingWords(),
    });
}

void TMainForm::MCIErrorTrap() {
    reportAndEnd({
        tr("This file type, %1\ncaused an error when Vistrel\n"
           "tried to open the file. The file is corrupted, or\n"
           "the hardware or software drivers required to play files of\n"
           "this type may be not installed or may not be supported.")
            .arg(m_player->extension()),
        QString(),
        tr("If you have successfully opened this file type before, \n"
           "there may be an MCI device driver problem."),
        QString(),
        closingWords(),
    });
}
