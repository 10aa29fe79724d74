#pragma once

#include <QMenu>

// A menu that draws its radio items (actions with the dynamic property
// "radioItem" set) with the round mark of an exclusive choice. Which items
// exclude each other is kept by MenuClicks, not by a QActionGroup, so that a
// click never moves a mark by itself.
class TMenu : public QMenu {
    Q_OBJECT
public:
    explicit TMenu(QWidget* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
