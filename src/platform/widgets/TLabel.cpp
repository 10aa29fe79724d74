#include "platform/widgets/TLabel.h"

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

void TLabel::setText(const QString& text) {
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    adjustSize();
}
