// The window remembered across runs on request: its place (unless on no screen now), "stay on
// top" and the adapter on show, each from a settings file the test writes; without the choice,
// or without a file that can be read, the window starts centred, not on top, on the first tab.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include "MainFormFixture.h"
#include "Settings.h"
#include "WindowMemory.h"

namespace brisvale::testing {
namespace {

TEST(OnSomeScreen, NeedsACornerToTakeHoldOf)
{
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        QRect frame;
        bool on;
    };
    const Case cases[] = {
        {QRect(100, 100, 500, 400), true},
        {QRect(2000, 500, 500, 400), true},  // on the second screen
        {QRect(-480, -380, 500, 400), true},  // 20 px of it on the first
        {QRect(-490, 100, 500, 400), false},  // 10 px wide only
        {QRect(5000, 100, 500, 400), false},  // beyond both
        {QRect(1920, 1030, 500, 400), false},  // below the second, which is shorter
        {QRect(100, 100, 500, 400), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window::onSomeScreen(c.frame, screens), c.on)
            << c.frame.x() << "," << c.frame.y();
    EXPECT_FALSE(window::onSomeScreen(QRect(0, 0, 100, 100), {}));
}

class WindowMemoryTest : public MainFormTest {
protected:
    QString path() const { return folder.filePath(QStringLiteral("brisvale.conf")); }

    // A window on the store at the path, on two adapters, after its first cycle.
    void startOn(const QString& settingsPath)
    {
        form.reset();
        resetPlatform();
        plug({1, "eth0", 1});
        plug({2, "wlan0", 2});
        form = std::make_unique<TMainForm>(nullptr, nullptr,
                                           std::make_unique<settings::Settings>(settingsPath));
        form->Timer->OnTimer = nullptr;
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        cycle();
    }

    QPoint centre() const
    {
        const QRect area = form->screen()->availableGeometry();
        const QRect frame = form->frameGeometry();
        return area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    }

    QString shownAdapter() const { return form->ledAdapterDescription->text(); }

    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-memory-XXXXXX")};
};

// A table of what the file holds and how the window starts.
TEST_F(WindowMemoryTest, StartsAsTheFileSays)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool placed;  // at (30, 40); centred otherwise
        bool onTop;
        const char* adapter;
    };
    // wlan0 by its description and hardware address, as the double gives them.
    const MIB_IFROW wlan = makeIfRow(2);
    const QByteArray kept =
        "x=30\ny=40\nonTop=true\nadapterName=wlan0\nadapterAddress=" +
        QByteArray::fromStdString(MacAddrToStr(wlan.bPhysAddr, wlan.dwPhysAddrLen)) + "\n";
    const Case cases[] = {
        {"no file", {}, false, false, "eth0"},
        {"remembered", "[window]\nremember=true\n" + kept, true, true, "wlan0"},
        {"not remembered", "[window]\nremember=false\n" + kept, false, false, "eth0"},
        {"off every screen", "[window]\nremember=true\nx=-5000\ny=40\nonTop=true\n", false, true,
         "eth0"},
        {"an adapter not there", "[window]\nremember=true\nadapterName=ppp0\n", false, false,
         "eth0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt keeps a parsed file by its path for the process: each case a path of its own.
        const QString casePath =
            folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".conf"));
        if (!c.text.isEmpty()) {
            QFile file(casePath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        startOn(casePath);
        EXPECT_EQ(form->pos(), c.placed ? QPoint(30, 40) : centre());
        EXPECT_EQ(form->cbOnTop->isChecked(), c.onTop);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        EXPECT_EQ(shownAdapter(), QString::fromLatin1(c.adapter));
        EXPECT_EQ(form->rememberWindow(), c.text.contains("remember=true"));
    }
}

// A file that cannot be read (a folder stands at its path): the window starts as without one.
TEST_F(WindowMemoryTest, AnUnreadableFileKeepsTheDefaults)
{
    ASSERT_TRUE(QDir().mkpath(path()));
    ::testing::internal::CaptureStderr();
    startOn(path());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
    EXPECT_EQ(form->pos(), centre());
    EXPECT_FALSE(form->cbOnTop->isChecked());
    EXPECT_EQ(shownAdapter(), QStringLiteral("eth0"));
}

// Chosen in the context menu, the window's state is kept at once and again as it ends; the next
// run starts where this one ended.
TEST_F(WindowMemoryTest, ChosenItLastsUntilTheNextRun)
{
    startOn(path());
    EXPECT_EQ(form->miRememberWindow->text(), zh("记住窗口"));
    form->miRememberWindow->trigger();
    EXPECT_TRUE(settings::Settings(path()).rememberWindow());
    form->cbOnTop->click();
    form->move(50, 60);
    clickTab(1);
    EXPECT_EQ(shownAdapter(), QStringLiteral("wlan0"));
    const QPoint place = form->pos();
    form.reset();
    const settings::Settings stored(path());
    EXPECT_EQ(stored.windowPosition(), place);
    EXPECT_TRUE(stored.onTop());
    ASSERT_TRUE(stored.adapter().has_value());
    EXPECT_EQ(stored.adapter()->name, QStringLiteral("wlan0"));

    const QString next = folder.filePath(QStringLiteral("next.conf"));
    ASSERT_TRUE(QFile::copy(path(), next));
    startOn(next);
    EXPECT_EQ(form->pos(), place);
    EXPECT_TRUE(form->cbOnTop->isChecked());
    EXPECT_EQ(shownAdapter(), QStringLiteral("wlan0"));

    // Turned off, the next run starts as the first did.
    form->miRememberWindow->trigger();
    form.reset();
    const QString last = folder.filePath(QStringLiteral("last.conf"));
    ASSERT_TRUE(QFile::copy(next, last));
    startOn(last);
    EXPECT_EQ(form->pos(), centre());
    EXPECT_FALSE(form->cbOnTop->isChecked());
    EXPECT_EQ(shownAdapter(), QStringLiteral("eth0"));
}

}  // namespace
}  // namespace brisvale::testing
