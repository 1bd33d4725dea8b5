// The fonts on Linux: fontconfig finds a CJK family for the captions' Chinese by itself.

#include "Fonts.h"

QStringList fontFamilies(const QString& latin)
{
    return {latin};
}

QString figuresFamily()
{
    return QStringLiteral("MS Sans Serif");
}
