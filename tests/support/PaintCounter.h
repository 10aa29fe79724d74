#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

// Counts the paint events of the widgets it watches, to show that a write
// which changes nothing costs no repaint.
class PaintCounter : public QObject {
public:
    int paints = 0;
    void watch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
