/*
 * Keeps radio items exclusive through their toggled signal, and undoes Qt's toggling in the
 * triggered signal before a handler runs. The two share m_displaced: toggled comes first and
 * records which item lost its mark, so that triggered can give it back.
 */
#include "platform/widgets/MenuClicks.h"

#include <QAction>

MenuClicks::MenuClicks(QObject* parent) : QObject(parent) {}

void MenuClicks::addRadioItems(const QList<QAction*>& items) {
    for (QAction* item : items) {
        if (!item->property("radioItem").toBool())
            continue;
        m_groups[item->property("groupIndex").toInt()].append(item);
        connect(item, &QAction::toggled, this, [this, item](bool on) { radioToggled(item, on); });
    }
}

void MenuClicks::radioToggled(QAction* item, bool on) {
    if (!on)
        return;
    // Cleared first, so that an item checked while its group had no mark doesn't later restore an
    // older neighbour.
    m_displaced[item] = nullptr;
    for (QAction* other : m_groups.value(item->property("groupIndex").toInt())) {
        if (other != item && other->isChecked()) {
            m_displaced[item] = other;
            other->setChecked(false);
        }
    }
}

void MenuClicks::connectItem(QAction* item, std::function<void()> handler) {
    connect(item, &QAction::triggered, this,
            [this, item, handler = std::move(handler)](bool checked) {
                if (item->isCheckable()) {
                    // Qt has just flipped the mark (and a radio item has unchecked its
                    // neighbour); put both back.
                    item->setChecked(!checked);
                    // With A marked and B chosen, B is unmarked above and A marked again here, so
                    // the handler still finds A.
                    if (checked) {
                        if (QAction* displaced = m_displaced.value(item))
                            displaced->setChecked(true);
                    }
                }
                handler();
            });
}
