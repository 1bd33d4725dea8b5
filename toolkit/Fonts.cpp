/*
 * Builds a font of the Latin family at a pixel size, setting the fallback families only when
 * fontFamilies names more than one.
 */
#include "Fonts.h"

QFont systemFont(const QString& latin, int pixels, bool bold)
{
    QFont font(latin);
    const QStringList families = fontFamilies(latin);
    if (families.size() > 1)
        font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
