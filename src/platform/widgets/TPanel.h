#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A panel as the form designs it: a filled rectangle with an outer and an inner
// bevel, each BevelWidth pixels wide, and a caption centred in what is left.
// Children are placed absolutely. Assistive technology reads the caption as
// the panel's name, unless the panel has a name of its own.
class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(Bevel bevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(Bevel bevelInner READ bevelInner WRITE setBevelInner)
    Q_PROPERTY(int bevelWidth READ bevelWidth WRITE setBevelWidth)
public:
    enum Bevel { bvNone, bvLowered, bvRaised };
    Q_ENUM(Bevel)

    explicit TPanel(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // Unset, the panel takes the palette's button colour.
    QColor color() const;
    void setColor(const QColor& color);
    Bevel bevelOuter() const { return m_outer; }
    void setBevelOuter(Bevel bevel);
    Bevel bevelInner() const { return m_inner; }
    void setBevelInner(Bevel bevel);
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);
    // A panel that takes no input lets the mouse through to what lies under
    // it and tells assistive technology so; its children keep their own.
    bool takesInput() const { return m_takesInput; }
    void setTakesInput(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QColor m_color;
    Bevel m_outer = bvRaised;
    Bevel m_inner = bvNone;
    int m_bevelWidth = 1;
    bool m_takesInput = true;
};
