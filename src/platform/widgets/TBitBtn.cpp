/*
 * Draws the button's pictures in code and swaps in a darker one while the button is held down.
 * Setting a glyph renders both pictures once and keeps them as icons; painting then only picks
 * between them through the style option.
 */
#include "platform/widgets/TBitBtn.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

TBitBtn::TBitBtn(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(GlyphWidth, GlyphHeight));
    setFocusPolicy(Qt::StrongFocus);
}

void TBitBtn::setGlyph(Glyph glyph) {
    m_glyph = glyph;
    // A picture of no glyph would still be a non-null, transparent icon, so both icons are emptied
    // instead; initStyleOption then leaves the option's icon alone.
    if (glyph == GlyphNone) {
        setIcon(QIcon());
        m_pressedIcon = QIcon();
        return;
    }
    setIcon(QIcon(glyphPixmap(glyph)));
    m_pressedIcon = QIcon(glyphPixmap(glyph, true));
}

void TBitBtn::initStyleOption(QStyleOptionToolButton* option) const {
    QToolButton::initStyleOption(option);
    // Only the option for this paint changes; the button's own icon stays, so releasing it needs
    // no restoring.
    if (isDown() && isEnabled() && !m_pressedIcon.isNull())
        option->icon = m_pressedIcon;
}

namespace {
// The tip lies halfway down, at 8 between 2 and 14; `left` and `right` are the horizontal extent
// whichever way it points.
QPainterPath triangle(double left, double right, bool pointsRight) {
    QPainterPath path;
    const double top = 2, bottom = 14, middle = 8;
    if (pointsRight) {
        path.moveTo(left, top);
        path.lineTo(right, middle);
        path.lineTo(left, bottom);
    } else {
        path.moveTo(right, top);
        path.lineTo(left, middle);
        path.lineTo(right, bottom);
    }
    path.closeSubpath();
    return path;
}
} // namespace

QPixmap TBitBtn::glyphPixmap(Glyph glyph, bool pressed) {
    QPixmap pixmap(GlyphWidth, GlyphHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));

    const QColor green(0, 160, 0), yellow(255, 220, 0), red(210, 0, 0), blue(0, 0, 200);
    // darker(150) divides the brightness by 1.5, so the yellow's 255 becomes about 170 when
    // pressed.
    auto fill = [&](const QColor& c) { p.setBrush(pressed ? c.darker(150) : c); };
    // The half-pixel edges let the 1-pixel pen, centred on them, fill whole pixels: an edge at 3.5
    // covers 3 to 4. Bar and triangle together span 3.5 to 18.5 in either order, which centres
    // them in the 22-pixel width.
    const QRectF leftBar(3.5, 2.5, 3, 11), rightBar(15.5, 2.5, 3, 11);

    switch (glyph) {
    case GlyphNone:
        break;
    case GlyphPlay:
        fill(green);
        p.drawPath(triangle(6.5, 16.5, true));
        break;
    case GlyphPause:
        fill(yellow);
        p.drawRect(QRectF(5.5, 2.5, 4, 11));
        p.drawRect(QRectF(12.5, 2.5, 4, 11));
        break;
    case GlyphStop:
        fill(red);
        p.drawEllipse(QRectF(5.5, 1.5, 12, 12));
        break;
    case GlyphCueReview: // triangle, then bar
        fill(blue);
        p.drawPath(triangle(3.5, 13.5, false));
        p.drawRect(rightBar);
        break;
    case GlyphRewind: // bar, then triangle
        fill(blue);
        p.drawRect(leftBar);
        p.drawPath(triangle(8.5, 18.5, false));
        break;
    case GlyphForward: // triangle, then bar
        fill(blue);
        p.drawPath(triangle(3.5, 13.5, true));
        p.drawRect(rightBar);
        break;
    case GlyphCueForward: // bar, then triangle
        fill(blue);
        p.drawRect(leftBar);
        p.drawPath(triangle(8.5, 18.5, true));
        break;
    }
    return pixmap;
}
