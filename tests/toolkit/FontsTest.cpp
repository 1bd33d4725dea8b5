// The window's fonts on each system: on Windows the figures in the TrueType "Microsoft Sans Serif"
// and every font naming the CJK families of the captions' Chinese after its Latin family; on Linux
// the fonts as they were, one family each.

#include <QSysInfo>

#include <gtest/gtest.h>

#include "Fonts.h"
#include "GlyphButton.h"

namespace {

bool onWindows()
{
    return QSysInfo::kernelType() == QLatin1String("winnt");
}

TEST(FontsTest, EachSystemNamesItsFamilies)
{
    const QStringList cjk =
        onWindows() ? QStringList{QStringLiteral("Microsoft YaHei UI"), QStringLiteral("SimSun")}
                    : QStringList{};
    EXPECT_EQ(figuresFamily(), onWindows() ? QStringLiteral("Microsoft Sans Serif")
                                           : QStringLiteral("MS Sans Serif"));
    for (const QString& latin : {QStringLiteral("Arial"), figuresFamily()}) {
        SCOPED_TRACE(latin.toStdString());
        const QFont font = systemFont(latin, 13, true);
        EXPECT_EQ(font.families(), QStringList{latin} + cjk);
        EXPECT_EQ(font.family(), latin);
        EXPECT_EQ(font.pixelSize(), 13);
        EXPECT_TRUE(font.bold());
    }
    // The glyph buttons' Chinese captions too.
    TRzBitBtn button(nullptr);
    EXPECT_EQ(button.font().families(), QStringList{QStringLiteral("Arial")} + cjk);
}

}  // namespace
