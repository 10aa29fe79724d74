#pragma once

#include <QLabel>

// A label that sizes itself to its text, as the form's labels do: only the
// left and top of a label are designed. Writing the text it already shows
// changes nothing and repaints nothing.
//
// Labels may overlap (the form's position and length lines share a few rows
// of pixels). A label clips itself to what the later labels beside it leave
// free, where its own text draws nothing: a change of the label over it then
// repaints that label alone, and the pixels stay as they were.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    // Hides QLabel::setText so that the label's size follows its text.
    void setText(const QString& text);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The part of the label its text may draw on, in its own coordinates.
    QRect inkRect() const;
    // Clips the label to leave out what later labels cover and its text
    // leaves empty.
    void clipUnderLaterLabels();
    // The label moved, changed size, or was shown or hidden: the labels
    // below it clip themselves anew, and it does.
    void placeChanged();
};
