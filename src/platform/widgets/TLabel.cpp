#include "platform/widgets/TLabel.h"

#include <QEvent>
#include <QStyle>

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

void TLabel::setText(const QString& text) {
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    adjustSize();
    // Another text draws elsewhere, also at the same size.
    clipUnderLaterLabels();
}

QRect TLabel::inkRect() const {
    const QString shown = text();
    // Only a plain line of text is worked out; anything else may draw on all
    // of the label.
    if (shown.isEmpty() || wordWrap() || textFormat() == Qt::RichText ||
        (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)) ||
        shown.contains(QLatin1Char('\n')) || !pixmap().isNull())
        return shown.isEmpty() ? QRect() : rect();
    // As QLabel places it: aligned within the contents less the margin.
    const QFontMetrics metrics = fontMetrics();
    const QRect contents = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    const QRect line = metrics.boundingRect(contents, align, shown);
    // The glyphs' own outline, on the line's baseline, with a pixel or two
    // for smoothing and rounding.
    return metrics.tightBoundingRect(shown)
        .translated(line.left(), line.top() + metrics.ascent())
        .adjusted(-2, -2, 2, 2);
}

void TLabel::clipUnderLaterLabels() {
    QWidget* parent = parentWidget();
    if (!parent || isWindow())
        return;
    QRegion covered;
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
        const auto* above = qobject_cast<const TLabel*>(siblings.at(i));
        if (above && !above->isHidden())
            covered += above->geometry().translated(-pos()) & rect();
    }
    const QRegion unseen = covered - inkRect();
    if (unseen.isEmpty())
        clearMask();
    else
        setMask(QRegion(rect()) - unseen);
}

void TLabel::placeChanged() {
    QWidget* parent = parentWidget();
    if (parent && !isWindow()) {
        for (QObject* sibling : parent->children()) {
            if (sibling == this)
                break;
            if (auto* below = qobject_cast<TLabel*>(sibling))
                below->clipUnderLaterLabels();
        }
    }
    clipUnderLaterLabels();
}

void TLabel::moveEvent(QMoveEvent* event) {
    QLabel::moveEvent(event);
    placeChanged();
}

void TLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    placeChanged();
}

void TLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    placeChanged();
}

void TLabel::hideEvent(QHideEvent* event) {
    QLabel::hideEvent(event);
    placeChanged();
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LayoutDirectionChange)
        clipUnderLaterLabels();
}
