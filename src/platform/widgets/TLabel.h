#pragma once

#include <QLabel>

// A label that sizes itself to its text, as the form's labels do: only the
// left and top of a label are designed. Writing the text it already shows
// changes nothing and repaints nothing.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    // Hides QLabel::setText so that the label's size follows its text.
    void setText(const QString& text);
};
