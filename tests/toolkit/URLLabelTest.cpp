/*
 * Exercises TRzURLLabel, a label that opens its target on a left click through an opener function
 * shared by every label. SetOpener installs that function and returns the one it replaced. The
 * fixture installs a recorder whose result is set by openSucceeds, and TearDown puts back the
 * opener it replaced. A successful open marks the label visited and changes its text colour from
 * (60, 60, 120) to (130, 95, 70).
 */
#include <vector>

#include <gtest/gtest.h>

#include <QTest>

#include "URLLabel.h"

namespace {

class URLLabelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the opener that was replaced, so TearDown can put it back for later tests.
        previous = TRzURLLabel::SetOpener([this](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        });
        label.setText(QStringLiteral("maker@example.org"));
        label.SetTarget(QStringLiteral("mailto:maker@example.org"));
        // Sizing the label to its hint puts the centre of its rect on the text, where click()
        // aims.
        label.resize(label.sizeHint());
    }
    void TearDown() override { TRzURLLabel::SetOpener(previous); }

    QColor textColor() const { return label.palette().color(QPalette::WindowText); }
    void click(Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(&label, button, {}, label.rect().center());
    }

    UrlOpener previous;
    std::vector<QUrl> opened;
    bool openSucceeds = true;
    TRzURLLabel label{nullptr};
};

TEST_F(URLLabelTest, ASuccessfulOpenTurnsTheLinkToTheVisitedColour)
{
    EXPECT_EQ(textColor(), QColor(60, 60, 120));
    EXPECT_FALSE(label.Visited());

    click();

    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("mailto:maker@example.org")));
    EXPECT_TRUE(label.Visited());
    EXPECT_EQ(textColor(), QColor(130, 95, 70));

    // Once the label is visited, a failed open does not change the colour back.
    openSucceeds = false;
    click();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(textColor(), QColor(130, 95, 70)) << "once visited, stays visited";
}

TEST_F(URLLabelTest, AFailedOpenLeavesTheColourAsItWas)
{
    openSucceeds = false;
    click();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(label.Visited());
    EXPECT_EQ(textColor(), QColor(60, 60, 120));
}

TEST_F(URLLabelTest, OnlyALeftClickOnATargetOpensIt)
{
    // A right click does not open the target, and neither does a left click once the target is
    // empty.
    click(Qt::RightButton);
    EXPECT_TRUE(opened.empty());

    label.SetTarget(QString());
    click();
    EXPECT_TRUE(opened.empty());
}

TEST_F(URLLabelTest, LooksLikeALink)
{
    // Underlined plain text with a pointing-hand cursor and no filled background.
    EXPECT_EQ(label.font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(label.font().pixelSize(), 11);
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(label.autoFillBackground());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.Target(), QStringLiteral("mailto:maker@example.org"));
}

// Tests put back the opener they replaced; a click after that must reach it again, not the
// replacement (which may capture what no longer exists) nor nothing.
TEST_F(URLLabelTest, PuttingBackTheReplacedOpenerSendsClicksToItAgain)
{
    EXPECT_TRUE(previous) << "the desktop's opener is there from the start";
    int replacementCalls = 0;
    const UrlOpener replaced = TRzURLLabel::SetOpener([&](const QUrl&) {
        ++replacementCalls;
        return true;
    });
    click();
    EXPECT_EQ(replacementCalls, 1);
    EXPECT_TRUE(opened.empty());

    // Putting back the opener that SetOpener returned sends the next click to the fixture's
    // recorder again.
    TRzURLLabel::SetOpener(replaced);
    click();
    EXPECT_EQ(replacementCalls, 1);
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
