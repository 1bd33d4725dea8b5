#pragma once
// The window's fonts as each system has them. A font names its Latin family first; on Windows a
// caption font then names the CJK families its Chinese text comes from, so that the captions'
// Chinese is drawn in one typeface rather than in whatever the fallback chain finds. On Linux
// fontconfig does that, and a font names its one family.

#include <QFont>
#include <QString>
#include <QStringList>

// The families a font of the given Latin family names, in order.
QStringList fontFamilies(const QString& latin);

// The family of most figures: "MS Sans Serif" (fontconfig maps it to a sans serif); on Windows its
// TrueType twin "Microsoft Sans Serif", with the same metrics at 96 dpi, since "MS Sans Serif" is
// a bitmap font there that draws unevenly at higher scaling.
QString figuresFamily();

// A font of the family (fontFamilies' list) at a size in pixels.
QFont systemFont(const QString& latin, int pixels, bool bold = false);
