#pragma once

#include <QProgressBar>
#include <QStaticText>

// The position gauge: a horizontal bar without border, navy on the button
// face, 0 to 100, with the percentage written in its middle. It repaints only
// when its whole-percent value changes, and lays out its text once per text
// (drawn twice: over the bar and over the rest). Being a QProgressBar, it
// offers its value to assistive technology.
class TGauge : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(QColor foreColor READ foreColor WRITE setForeColor)
public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return value(); }
    // Values outside the range are taken as its nearest end.
    void SetProgress(int progress);

    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_foreColor{0, 0, 128};
    // The text as last laid out, and in which font.
    QStaticText m_text;
    QFont m_textFont;
};
