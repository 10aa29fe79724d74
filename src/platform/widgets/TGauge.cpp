#include "platform/widgets/TGauge.h"

#include <QEvent>
#include <QPainter>

TGauge::TGauge(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setOrientation(Qt::Horizontal);
    setTextVisible(true);
    setFormat(QStringLiteral("%p%"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::SetProgress(int progress) {
    setValue(qBound(minimum(), progress, maximum()));
}

bool TGauge::event(QEvent* event) {
    const bool handled = QProgressBar::event(event);
    // The style's polish takes the opaque paint off a progress bar. This one
    // paints every pixel itself: without it, each change of the value would
    // repaint the panel below the gauge too, caption and all.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void TGauge::setForeColor(const QColor& color) {
    m_foreColor = color;
    update();
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all = rect();
    const int span = qMax(1, maximum() - minimum());
    const int filled = int(qint64(all.width()) * (value() - minimum()) / span);
    const QRect bar(all.left(), all.top(), filled, all.height());
    const QRect rest(all.left() + filled, all.top(), all.width() - filled, all.height());

    p.fillRect(rest, palette().color(QPalette::Button));
    p.fillRect(bar, m_foreColor);
    if (!isTextVisible())
        return;
    // The text reads in the button text colour over the background and in the
    // background colour over the bar: laid out once, when it changes, and
    // drawn twice, in the middle of the gauge.
    const QString label = text();
    p.setFont(font());
    if (m_text.text() != label || m_textFont != font()) {
        m_text.setText(label);
        m_text.setTextFormat(Qt::PlainText);
        m_text.prepare(QTransform(), font());
        m_textFont = font();
    }
    const QSizeF size = m_text.size();
    const QPointF at(all.x() + (all.width() - size.width()) / 2,
                     all.y() + (all.height() - size.height()) / 2);
    p.save();
    p.setClipRect(rest);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawStaticText(at, m_text);
    p.restore();
    p.setClipRect(bar);
    p.setPen(palette().color(QPalette::Button));
    p.drawStaticText(at, m_text);
}
