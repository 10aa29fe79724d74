/*
 * Builds fonts sized in pixels and applies such sizes to the widgets below a root, at any depth
 * but not to the root itself.
 */
#include "platform/widgets/Fonts.h"

#include <QFontDatabase>
#include <QVariant>
#include <QWidget>

QFont SystemFont(int pixelSize, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void ApplyFontPixelSizes(QWidget* root) {
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QVariant size = w->property("fontPixelSize");
        if (!size.isValid())
            continue;
        // Starting from the widget's current font keeps its family and weight; only the size is
        // replaced.
        QFont font = w->font();
        font.setPixelSize(size.toInt());
        w->setFont(font);
    }
}
