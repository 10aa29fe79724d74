#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;

// Menu entries behave as the form's menus always did:
// - choosing an entry (menu, shortcut) runs its handler only while the entry
//   is enabled - QAction::trigger sees to that;
// - the handler finds the check marks as they were before the choice and sets
//   them itself: Qt's own toggling of a checkable action is undone first;
// - radio items (dynamic property "radioItem") with the same "groupIndex"
//   exclude each other: checking one, by a click or by code, unchecks the rest.
class MenuClicks : public QObject {
    Q_OBJECT
public:
    explicit MenuClicks(QObject* parent = nullptr);

    // Groups the radio items among `items` by their "groupIndex".
    void addRadioItems(const QList<QAction*>& items);
    // Runs `handler` whenever `item` is triggered.
    void connectItem(QAction* item, std::function<void()> handler);

private:
    void radioToggled(QAction* item, bool on);

    QHash<int, QList<QAction*>> m_groups;
    // The item that a radio item displaced when it was last checked.
    QHash<QAction*, QPointer<QAction>> m_displaced;
};
