#pragma once

#include <QIcon>
#include <QToolButton>

// A picture button: a 22 x 16 picture above the caption. The picture is
// drawn in code; the disabled look is QIcon's disabled mode and the pressed
// look a darker copy of the picture.
class TBitBtn : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(Glyph glyph READ glyph WRITE setGlyph)
public:
    enum Glyph {
        GlyphNone,
        GlyphPlay,       // green right-pointing triangle
        GlyphPause,      // two yellow bars
        GlyphStop,       // red disc
        GlyphCueReview,  // blue left-pointing triangle, then a bar
        GlyphRewind,     // a bar, then a left-pointing triangle
        GlyphForward,    // right-pointing triangle, then a bar
        GlyphCueForward, // a bar, then a right-pointing triangle
    };
    Q_ENUM(Glyph)

    static constexpr int GlyphWidth = 22;
    static constexpr int GlyphHeight = 16;

    explicit TBitBtn(QWidget* parent = nullptr);

    Glyph glyph() const { return m_glyph; }
    void setGlyph(Glyph glyph);

    // The picture of a glyph, 22 x 16, transparent around it.
    static QPixmap glyphPixmap(Glyph glyph, bool pressed = false);

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override;

private:
    Glyph m_glyph = GlyphNone;
    QIcon m_pressedIcon;
};
