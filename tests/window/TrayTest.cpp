// The tray icon on the scripted interface table, on Qt's offscreen platform (which has no tray:
// whether there is one is the test's to say): its pictures, its tooltip, its click, its menu,
// and the close box with and without the choice to stay in the tray.

#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include "MainFormFixture.h"
#include "Settings.h"
#include "TrayIcon.h"

namespace brisvale::testing {
namespace {

using window::TrayClick;
using window::TrayIcon;
using window::TrayPicture;

TEST(TrayLevel, OneStepForEveryFourfoldRate)
{
    const std::pair<std::uint64_t, int> cases[] = {
        {0, 0},           {1, 1},      {3, 1},        {4, 2},
        {1023, 5},        {1024, 6},   {1 << 20, 11}, {(1 << 20) - 1, 10},
        {1ULL << 28, 15}, {~0ULL, 15},
    };
    for (const auto& [rate, level] : cases)
        EXPECT_EQ(window::trayLevel(rate), level) << rate;
}

TEST(TrayClickRule, HidesOnlyTheActiveWindow)
{
    struct Case {
        bool visible;
        bool active;
        TrayClick click;
    };
    const Case cases[] = {
        {false, false, TrayClick::Show},
        {true, false, TrayClick::Show},
        {true, true, TrayClick::Hide},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window::trayClick(c.visible, c.active), c.click) << c.visible << " " << c.active;
}

// The description is the system's text: markup in it shows as written.
TEST(TrayTipText, DescriptionFiguresAndToday)
{
    window::TrayTip tip{QStringLiteral("eth0"), 2048, 512, 10 << 20, 3 << 20, {}, 0};
    const QString text = window::trayTipText(tip);
    EXPECT_EQ(text, QStringLiteral("eth0\n") +
                        zh("下载 %1/秒 · 上传 %2/秒").arg(bytes(2048), bytes(512)) +
                        QStringLiteral("\n") +
                        zh("今日 下载 %1 · 上传 %2").arg(bytes(10 << 20), bytes(3 << 20)));
    // With a data plan, its cycle's use.
    tip.planUsed = 800;
    tip.planLimit = 1000;
    EXPECT_EQ(window::trayTipText(tip),
              text + QStringLiteral("\n") +
                  zh("套餐 已用 %1 / %2 (80.0 %)").arg(bytes(800), bytes(1000)));
    tip.planUsed.reset();
    tip.todayIn.reset();
    tip.todayOut.reset();
    EXPECT_EQ(window::trayTipText(tip).count(QLatin1Char('\n')), 1);
    tip.description = QStringLiteral("<b>card</b>");
    QTextDocument shown;
    shown.setHtml(window::trayTipText(tip));
    EXPECT_TRUE(shown.toPlainText().startsWith(QStringLiteral("<b>card</b>")))
        << shown.toPlainText().toStdString();
    EXPECT_EQ(window::trayTipText(std::nullopt), QStringLiteral("Brisvale"));
}

class TrayTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        attach();
    }

    // The test runs the cycles itself: the window's timer does nothing while it waits.
    void attach()
    {
        form->Timer->OnTimer = nullptr;
        tray = new TrayIcon(form.get(), [this] { return trayHere; });
    }

    // A window with a settings store in the test's folder, and its tray icon.
    void startWithSettings()
    {
        form.reset();
        resetPlatform();
        form = std::make_unique<TMainForm>(nullptr, nullptr,
                                           std::make_unique<settings::Settings>(settingsPath()));
        attach();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QString settingsPath() const { return folder.filePath(QStringLiteral("brisvale.conf")); }

    // Traffic on adapter 1 for one cycle: `in` and `out` bytes in the second.
    void traffic(DWORD in, DWORD out)
    {
        row(1).dwInOctets += in;
        row(1).dwOutOctets += out;
        cycle();
    }

    bool trayHere = true;
    TrayIcon* tray = nullptr;
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-tray-XXXXXX")};
};

// The picture is set when the figures reach another step, and at no other cycle: steady
// traffic, traffic within a step and no traffic at all leave it alone.
TEST_F(TrayTest, PictureChangesOnlyWithTheFigures)
{
    plug({1, "eth0", 1}, 1000, 1000);
    cycle();
    const int first = tray->pictureChanges();
    for (int i = 0; i < 5; ++i)
        traffic(0, 0);
    EXPECT_EQ(tray->pictureChanges(), first) << "at rest";
    traffic(5000, 100);  // 4 KiB to 16 KiB, 64 to 256 B
    EXPECT_EQ(tray->pictureChanges(), first + 1);
    traffic(6000, 120);  // the same steps
    traffic(4500, 200);
    EXPECT_EQ(tray->pictureChanges(), first + 1) << "within a step";
    traffic(70000, 200);
    EXPECT_EQ(tray->pictureChanges(), first + 2);
    traffic(0, 0);
    EXPECT_EQ(tray->pictureChanges(), first + 3);
    // Another adapter with the same figures draws the same picture.
    plug({2, "eth1", 2}, 1000, 1000);
    cycle();
    form->TrafficTabs->SetTabIndex(1);
    EXPECT_EQ(tray->pictureChanges(), first + 3);
}

TEST(TrayPictureOf, DrawsTheRecordsSteps)
{
    EXPECT_EQ(window::trayPictureOf(nullptr), TrayPicture{});
    MIB_IFROW row = makeIfRow(1, 0, 0, 1000);
    TTraffic record(row, TTrafficEvent{});
    record.InPerSec = 5000;
    record.OutPerSec = 0;
    EXPECT_EQ(window::trayPictureOf(&record), (TrayPicture{true, 7, 0}));
    // Every picture is drawn at the sizes trays ask for.
    const QIcon icon = window::trayIconOf({true, 15, 3});
    for (const int size : {16, 22, 32})
        EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size)) << size;
}

// The tooltip reads the figures of the adapter on show, and follows them at most every two
// seconds: what changes in between comes with the next.
TEST_F(TrayTest, TooltipFollowsTheFiguresAtMostEveryTwoSeconds)
{
    // Before any adapter, the program's name.
    EXPECT_EQ(tray->icon()->toolTip(), QStringLiteral("Brisvale"));
    EXPECT_EQ(tray->tipChanges(), 1);
    plug({1, "eth0", 1}, 1000, 1000);
    cycle();
    // The window's first tooltip was set a moment ago: this one comes two seconds after it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tray->icon()->toolTip().startsWith(QStringLiteral("eth0\n")); }, 5000))
        << tray->icon()->toolTip().toStdString();
    const int first = tray->tipChanges();
    QTest::qWait(2100);
    traffic(3000, 700);
    EXPECT_EQ(tray->tipChanges(), first + 1);
    const QString figures = zh("下载 %1/秒 · 上传 %2/秒").arg(bytes(3000), bytes(700));
    EXPECT_TRUE(tray->icon()->toolTip().contains(figures)) << tray->icon()->toolTip().toStdString();
    traffic(4000, 800);
    traffic(5000, 900);
    EXPECT_EQ(tray->tipChanges(), first + 1) << "within two seconds";
    // The last figures follow once the two seconds are over, with no cycle needed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray->tipChanges() == first + 2; }, 5000));
    EXPECT_TRUE(tray->icon()->toolTip().contains(
        zh("下载 %1/秒 · 上传 %2/秒").arg(bytes(5000), bytes(900))));
    // At rest, with the figures standing still, nothing more is set.
    traffic(5000, 900);
    QTest::qWait(2100);
    traffic(5000, 900);
    EXPECT_EQ(tray->tipChanges(), first + 2);
}

// window shown / hidden / active × click.
TEST_F(TrayTest, ClickShowsOrHidesTheWindow)
{
    struct Case {
        const char* name;
        bool shown;
        bool active;
        bool shownAfter;
    };
    const Case cases[] = {
        {"hidden", false, false, true},
        {"shown, another window active", true, false, true},
        {"shown and active", true, true, false},
    };
    QWidget other;
    other.setGeometry(0, 0, 100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->setVisible(c.shown);
        if (c.shown && c.active) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        } else if (c.shown) {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            QTest::qWait(600);  // longer than a click's grace after losing the activation
        }
        tray->click();
        EXPECT_EQ(form->isVisible(), c.shownAfter);
        if (c.shownAfter) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        }
        other.hide();
    }
}

// close box × choice × tray present; the Exit button and the tray's 退出 always end it.
TEST_F(TrayTest, CloseBoxHidesToTheTrayOnlyWhenChosenAndThereIsOne)
{
    struct Case {
        bool keep;
        bool trayHere;
        bool hides;
    };
    const Case cases[] = {
        {false, false, false},
        {false, true, false},
        {true, false, false},
        {true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "keep " << c.keep << ", tray " << c.trayHere);
        form->show();
        trayHere = c.trayHere;
        tray->setKeepInTray(c.keep);
        // What the close box does; a close that is refused leaves the window hidden.
        EXPECT_EQ(form->close(), !c.hides);
        EXPECT_FALSE(form->isVisible());
    }
    // The window goes as the program's window goes, closed for good.
    for (const bool fromTray : {false, true}) {
        SCOPED_TRACE(fromTray ? "tray's exit" : "Exit button");
        start();
        attach();
        tray->setKeepInTray(true);
        form->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<TMainForm> window = form.release();
        if (fromTray)
            tray->exitAction()->trigger();
        else
            window->BTNExit->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        delete window.data();
    }
}

// The menu's 总在最前 and the window's check box are one state; 显示窗口 brings the window back.
TEST_F(TrayTest, MenuSharesStateWithTheWindow)
{
    EXPECT_EQ(tray->menu()->actions().size(), 6);  // four items, a line, 退出
    EXPECT_EQ(tray->showAction()->text(), zh("显示窗口"));
    EXPECT_EQ(tray->onTopAction()->text(), zh("总在最前"));
    EXPECT_EQ(tray->keepInTrayAction()->text(), zh("关闭窗口时保留在托盘"));
    EXPECT_EQ(tray->rememberAction()->text(), zh("记住窗口"));
    EXPECT_EQ(tray->exitAction()->text(), zh("退出"));
    EXPECT_FALSE(tray->keepInTrayAction()->isChecked());
    tray->onTopAction()->trigger();
    EXPECT_TRUE(form->cbOnTop->isChecked());
    form->cbOnTop->click();
    EXPECT_FALSE(tray->onTopAction()->isChecked());
    form->hide();
    tray->showAction()->trigger();
    EXPECT_TRUE(form->isVisible());
}

// The tray's choices are kept in the settings whatever remember says.
TEST_F(TrayTest, KeepInTrayIsKept)
{
    startWithSettings();
    EXPECT_FALSE(tray->keepInTrayAction()->isChecked());
    tray->keepInTrayAction()->trigger();
    EXPECT_TRUE(settings::Settings(settingsPath()).keepInTray());
    startWithSettings();
    EXPECT_TRUE(tray->keepInTrayAction()->isChecked());
    EXPECT_TRUE(tray->hidesOnClose());
}

}  // namespace
}  // namespace brisvale::testing
