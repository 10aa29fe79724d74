#include "platform/widgets/TPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace {

// What a screen reader learns of a panel: the caption it shows as its name,
// and whether it takes input at all.
class TPanelAccessible : public QAccessibleWidget {
public:
    explicit TPanelAccessible(TPanel* panel) : QAccessibleWidget(panel, QAccessible::Pane) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = panel()->caption();
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!panel()->takesInput()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

private:
    TPanel* panel() const { return static_cast<TPanel*>(widget()); }
};

QAccessibleInterface* panelAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TPanel") && object && object->isWidgetType())
        return new TPanelAccessible(static_cast<TPanel*>(object));
    return nullptr;
}

} // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt keeps a factory once however often it is installed, and drops them
    // all with the application object: every panel installs it, so the one
    // made under a later application object has it too.
    QAccessible::installFactory(panelAccessible);
}

void TPanel::setCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TPanel::setTakesInput(bool on) {
    if (on == m_takesInput)
        return;
    m_takesInput = on;
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QColor TPanel::color() const {
    return m_color.isValid() ? m_color : palette().color(QPalette::Button);
}

void TPanel::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TPanel::setBevelOuter(Bevel bevel) {
    m_outer = bevel;
    update();
}

void TPanel::setBevelInner(Bevel bevel) {
    m_inner = bevel;
    update();
}

void TPanel::setBevelWidth(int width) {
    m_bevelWidth = qMax(0, width);
    update();
}

namespace {
// Draws `width` one-pixel frames inside r, light on the top and left for a
// raised bevel, dark there for a lowered one. Returns the rectangle left inside.
QRect drawBevel(QPainter& p, QRect r, TPanel::Bevel bevel, int width, const QPalette& pal) {
    if (bevel == TPanel::bvNone)
        return r;
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    const QColor topLeft = bevel == TPanel::bvRaised ? light : dark;
    const QColor bottomRight = bevel == TPanel::bvRaised ? dark : light;
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(bottomRight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}
} // namespace

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color());
    QRect r = drawBevel(p, rect(), m_outer, m_bevelWidth, palette());
    r = drawBevel(p, r, m_inner, m_bevelWidth, palette());
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
}
