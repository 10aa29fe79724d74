/*
 * Builds a small fixed-size dialog with its children at set pixel positions, and draws the
 * program's picture in code rather than loading it from a file. The constructor makes the widgets
 * once and hands them to Qt parents, which delete them. Each later show only centres the window
 * again and gives OK the focus. The picture routine is static and uses no dialog, so it can be
 * called without one.
 */
#include "app/AboutBox.h"

#include "platform/widgets/Fonts.h"
#include "platform/widgets/TPanel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {
const QColor Navy(0, 0, 128);
const QColor Maroon(128, 0, 0);
const QColor Yellow(255, 255, 0);

// The palette's Window colour is painted behind the text only because autofill is switched on;
// without it the maroon would not be filled in. The bounds count from the parent's corner, and the
// parent owns the label.
QLabel* yellowLabel(QWidget* parent, const char* name, const QString& text, const QRect& bounds) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(bounds);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(24);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Yellow);
    pal.setColor(QPalette::Window, Maroon);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    return label;
}
} // namespace

TMediaAboutBox::TMediaAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MediaAboutBox"));
    setWindowTitle(tr("About Vistrel"));
    setFont(SystemFont(13));
    setFixedSize(350, 245);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Navy);
    setPalette(pal);
    setAutoFillBackground(true);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 329, 185);
    Panel1->setColor(Maroon);
    Panel1->setBevelOuter(TPanel::bvLowered);
    Panel1->setBevelInner(TPanel::bvRaised);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 65, 65);
    // The picture is made at its default 211 pixels and shrunk by the label to its own 65 x 65.
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QPixmap::fromImage(ProgramPicture()));

    ProductName = yellowLabel(Panel1, "ProductName", QStringLiteral("Vistrel"), {104, 16, 90, 27});
    Version = yellowLabel(Panel1, "Version", tr("Version 1.1"), {200, 16, 110, 27});

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(127, 202, 77, 27);
    OKButton->setFont(SystemFont(11, true));
    QPalette buttonPal = OKButton->palette();
    buttonPal.setColor(QPalette::ButtonText, Qt::black);
    OKButton->setPalette(buttonPal);
    OKButton->setDefault(true);
    // accept() hides the dialog and ends exec() but does not delete it, so the same object can be
    // shown again.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TMediaAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // move() places the window's frame, not its contents, so the rectangle centred here is the
        // one with the frame.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    OKButton->setFocus();
}

QImage TMediaAboutBox::ProgramPicture(int size) {
    // A silver screen on navy with a green play mark (data/icons holds the
    // same drawing as SVG).
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the whole area is filled before anything is drawn.
    image.fill(Navy);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a 211-unit grid whatever the size: at 48 pixels the scale is about
    // 0.23, and the 171-unit screen comes out about 39 pixels wide.
    p.scale(size / 211.0, size / 211.0);
    p.setPen(QPen(Maroon, 10));
    p.setBrush(QColor(192, 192, 192));
    p.drawRoundedRect(QRectF(20, 35, 171, 125), 10, 10);
    QPainterPath play;
    play.moveTo(82, 62);
    play.lineTo(142, 97);
    play.lineTo(82, 132);
    play.closeSubpath();
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0, 160, 0));
    p.drawPath(play);
    p.setPen(Qt::NoPen);
    p.setBrush(Yellow);
    p.drawRect(QRectF(70, 170, 71, 14));
    return image;
}
