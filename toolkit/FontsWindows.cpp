// The fonts on Windows, which ship Microsoft YaHei UI and SimSun with every Windows 10 and 11.

#include "Fonts.h"

QStringList fontFamilies(const QString& latin)
{
    return {latin, QStringLiteral("Microsoft YaHei UI"), QStringLiteral("SimSun")};
}

QString figuresFamily()
{
    return QStringLiteral("Microsoft Sans Serif");
}
