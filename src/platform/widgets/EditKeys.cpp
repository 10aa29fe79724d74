/*
 * Keeps a line edit's typing keys from firing shortcuts by answering the ShortcutOverride event,
 * which Qt sends to the focused widget before it matches a key against shortcuts. Accepting that
 * event makes Qt deliver the key as an ordinary press instead. The filter is a child of the edit,
 * so it lives exactly as long.
 */
#include "platform/widgets/EditKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
class TypingKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift and the keypad flag don't count as modifiers here, so Shift+A or a keypad 4 is
        // still typing.
        const Qt::KeyboardModifiers mods =
            key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods != Qt::NoModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            key->accept();
            return true;
        default:
            break;
        }
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            key->accept();
            return true;
        }
        return false;
    }
};
} // namespace

void KeepTypingKeys(QLineEdit* edit) {
    edit->installEventFilter(new TypingKeys(edit));
}
