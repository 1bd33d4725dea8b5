/*
 * A push button showing a bitmap glyph, with a white face, a cream hover and press style, and 11
 * px Arial. SetGlyph makes every pixel of the glyph's bottom-left colour transparent, takes
 * enabled and disabled pictures from a double-width strip or greys a single picture, and keeps
 * both pixmaps for the getters besides building the button's icon from them.
 */
#include "GlyphButton.h"

#include <QIcon>

#include "Fonts.h"

namespace {

// A white face; while the mouse is over the button its frame takes tints of cream.
constexpr auto ButtonStyle = R"(
TRzBitBtn {
    background-color: rgb(255, 255, 255);
    border: 1px solid rgb(160, 160, 160);
    border-radius: 2px;
    padding: 2px 6px;
}
TRzBitBtn:hover {
    border: 2px solid rgb(230, 214, 170);
    background-color: rgb(255, 251, 240);
}
TRzBitBtn:pressed {
    border: 2px solid rgb(214, 190, 130);
    background-color: rgb(248, 240, 220);
}
TRzBitBtn:disabled {
    color: rgb(160, 160, 160);
}
)";

constexpr int GlyphSide = 16;

QImage greyCopy(const QImage& image)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // qGray gives a weighted luminance; the alpha is kept, so transparent pixels stay
            // transparent.
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return grey;
}

}  // namespace

TRzBitBtn::TRzBitBtn(QWidget* parent) : QPushButton(parent)
{
    setFont(systemFont(QStringLiteral("Arial"), 11));
    setStyleSheet(QString::fromLatin1(ButtonStyle));
    setIconSize(QSize(GlyphSide, GlyphSide));
}

void TRzBitBtn::SetGlyph(const QImage& glyph)
{
    // A null image clears both pictures and the icon.
    if (glyph.isNull()) {
        enabled_ = QPixmap();
        disabled_ = QPixmap();
        setIcon(QIcon());
        return;
    }
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel's colour marks transparency: every pixel of exactly that colour
    // becomes fully transparent, including any inside the picture itself.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    // Two pictures side by side; a picture that holds only one gets a grey copy for disabled.
    const int side = image.height();
    QImage first = image;
    QImage second;
    // A 32×16 strip gives two 16×16 halves, taken at x = 0 and x = 16; a 20×16 picture stays
    // whole, and columns past twice the height are dropped.
    if (image.width() >= 2 * side) {
        first = image.copy(0, 0, side, side);
        second = image.copy(side, 0, side, side);
    } else {
        // The whole single picture, which may be wider than it is high, is greyed for the disabled
        // state.
        second = greyCopy(image);
    }
    enabled_ = QPixmap::fromImage(first);
    disabled_ = QPixmap::fromImage(second);
    QIcon icon;
    icon.addPixmap(enabled_, QIcon::Normal);
    icon.addPixmap(enabled_, QIcon::Active);
    icon.addPixmap(disabled_, QIcon::Disabled);
    setIcon(icon);
    // The icon takes the size of the first picture, replacing the 16 px set in the constructor.
    setIconSize(first.size());
}

QPixmap TRzBitBtn::EnabledPicture() const
{
    return enabled_;
}

QPixmap TRzBitBtn::DisabledPicture() const
{
    return disabled_;
}
