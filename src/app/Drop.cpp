// Files dropped on the main window open as from File, Open.
#include "app/CommandLine.h"
#include "app/TMainForm.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

// A drag must be accepted here before Qt sends its move and drop events, so one without a local
// file is left unaccepted.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    // The path is copied out now, as the event's data may not outlast this handler.
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    OpenFromOutside(*this, file);
}
