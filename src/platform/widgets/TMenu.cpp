/*
 * Changes only how a menu item's mark is drawn.
 */
#include "platform/widgets/TMenu.h"

#include <QStyleOptionMenuItem>

TMenu::TMenu(QWidget* parent) : QMenu(parent) {}

void TMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    // Must run first: it sets checkType itself and would overwrite Exclusive.
    QMenu::initStyleOption(option, action);
    if (action && action->isCheckable() && action->property("radioItem").toBool())
        option->checkType = QStyleOptionMenuItem::Exclusive;
}
