// Failures of the engines while media opens. The Other route falls back from
// the movie control to the MCI device without a word; every other failure is
// explained in an error box and the program ends.
#include "app/Guard.h"
#include "app/TMainForm.h"
#include "ui_main_form.h"

#include <QStringList>

// Shows the report, asks the application to end, and ends the handler under
// way through its guard. From here on the tick (which goes on while the box is
// open) leaves the engines alone.
void TMainForm::reportAndEnd(const QStringList& lines) {
    m_player->endAfterFailedOpen();
    {
        const HandlerGuard::ModalLevel level(*m_guard);
        ShowErrorBox(lines.join(QLatin1Char('\n')));
    }
    Terminate();
    m_guard->EndHandler();
}

void TMainForm::Movie1Error(int, const QString& Description, const QString&) {
    if (m_player->route() == mrOther) {
        openOther(true);
        return;
    }
    reportAndEnd({
        QStringLiteral("This file type, ") + State.FileExtension,
        QStringLiteral("caused the following error:"),
        Description,
        QString(),
        QStringLiteral("The hardware or software drivers to play this file"),
        QStringLiteral("type may be not installed or may not be supported."),
        QString(),
        QStringLiteral("If you have successfully opened this file type before, "),
        QStringLiteral("there may be a DirectMedia device driver problem."),
        QString(),
        QStringLiteral("Vistrel will now close to clear memory and preserve"),
        QStringLiteral("system integrity."),
        QStringLiteral("You may restart Vistrel to try a different media type."),
    });
}

void TMainForm::MCIErrorTrap() {
    reportAndEnd({
        QStringLiteral("This file type, ") + State.FileExtension,
        QStringLiteral("caused an error when Vistrel"),
        QStringLiteral("tried to open the file. The file is corrupted, or"),
        QStringLiteral("the hardware or software drivers required to play files of"),
        QStringLiteral("this type may be not installed or may not be supported."),
        QString(),
        QStringLiteral("If you have successfully opened this file type before, "),
        QStringLiteral("there may be an MCI device driver problem."),
        QString(),
        QStringLiteral("Vistrel will now close to clear memory and preserve"),
        QStringLiteral("system integrity."),
        QStringLiteral("You may restart Vistrel to try a different media type."),
    });
}
