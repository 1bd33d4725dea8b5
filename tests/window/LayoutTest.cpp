// The window's layout, captions and start-up.
#include "MainFormFixture.h"

namespace brisvale::testing {
namespace {

// Each component's parent and geometry, checked against fixed pixel figures.
TEST_F(MainFormTest, ComponentsStandWhereTheLayoutPutsThem)
{
    // The figures were measured with Linux's fonts, so the test is skipped where the kernel is
    // Windows NT.
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    // A component is found by its object name, and its parent is checked by the parent's object
    // name too. Its geometry is in the parent's coordinates.
    struct Place {
        const char* name;
        const char* parent;
        QRect geometry;
    };
    const Place places[] = {
        {"pnlMain", "MainForm", {0, 0, 491, 335}},
        {"pc", "pnlMain", {5, 5, 481, 325}},
        {"pnlBottom", "MainForm", {0, 335, 491, 46}},
        {"TrafficTabs", "tsTraffic", {0, 275, 473, 21}},
        {"GroupBox", "tsTraffic", {0, 0, 473, 275}},
        {"ledAdapterDescription", "GroupBox", {8, 32, 272, 20}},
        {"ledMACAddress", "GroupBox", {286, 32, 103, 20}},
        {"ledSpeed", "GroupBox", {393, 32, 73, 19}},
        {"gbTime", "GroupBox", {8, 60, 457, 61}},
        {"ledStartedAt", "gbTime", {8, 32, 141, 19}},
        {"ledActiveFor", "gbTime", {156, 32, 113, 19}},
        {"gbIN", "GroupBox", {8, 124, 457, 61}},
        {"ledOctInSec", "gbIN", {8, 32, 85, 19}},
        {"ledPeakINSec", "gbIN", {96, 32, 85, 19}},
        {"ledAvgINSec", "gbIN", {184, 32, 85, 19}},
        {"ledTotalIN", "gbIN", {276, 32, 65, 19}},
        {"gbOUT", "GroupBox", {8, 188, 457, 61}},
        {"ledOctOUTSec", "gbOUT", {8, 32, 85, 19}},
        {"ledPeakOUTSec", "gbOUT", {96, 32, 85, 19}},
        {"ledAvgOUTSec", "gbOUT", {184, 32, 85, 19}},
        {"ledTotalOUT", "gbOUT", {276, 32, 65, 19}},
        {"StatusText", "GroupBox", {2, 255, 469, 18}},
        {"Image1", "tsAbout", {216, 32, 32, 32}},
        {"Label2", "tsAbout", {207, 94, 44, 14}},
        {"RzURLLabel4", "tsAbout", {181, 113, 161, 13}},
        {"Label6", "tsAbout", {88, 138, 88, 13}},
        {"BTNFreeze", "pnlBottom", {9, 6, 80, 32}},
        {"BTNUnFreeze", "pnlBottom", {97, 6, 88, 32}},
        {"cbOnTop", "pnlBottom", {259, 8, 134, 30}},
        {"BTNExit", "pnlBottom", {404, 6, 81, 32}},
        {"ClearCountersButton", "pnlBottom", {152, 46, 89, 35}},
        {"RemoveInactiveButton", "pnlBottom", {244, 46, 65, 35}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        // findChild searches the whole tree under the form, so nesting depth does not matter. An
        // ASSERT that fails here leaves the whole test, and the remaining places go unchecked.
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(place.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(place.parent));
        EXPECT_EQ(widget->geometry(), place.geometry);
    }
    EXPECT_EQ(form->size(), QSize(491, 381));
    // Equal minimum and maximum sizes are what keep the window at one size.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the window must not be resizable";
    // The page's height with the bar shown; AboutPageHidesTheBarAndGrowsThePages expects 46 more
    // once the bar is hidden.
    EXPECT_EQ(form->tsTraffic->size(), QSize(473, 296));
    // QRect::right is left plus width minus one, so this puts the label's last pixel column at
    // 175, just left of x = 176.
    EXPECT_EQ(form->Label5->geometry().right() + 1, 176);
    // The mail link grows from its laid-out width when its address needs more.
    EXPECT_EQ(form->RzURLLabel1->pos(), QPoint(180, 137));
    // Whichever is larger, the laid-out 119 or what the address needs; the position stays fixed
    // either way.
    EXPECT_EQ(form->RzURLLabel1->width(), std::max(119, form->RzURLLabel1->sizeHint().width()));
    EXPECT_EQ(form->Label1->pos(), QPoint(152, 74));
    // A tool window with a close button and no minimise or maximise buttons.
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Brisvale"));
    const QList<QSize> iconSizes = form->windowIcon().availableSizes();
    // Both icon sizes must be offered, so each place the icon is drawn finds its own.
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(32, 32)));
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(form->RzURLLabel1->Target(), QStringLiteral("mailto:brisvale@brisvale.example"));
    // Every bar button with pictures carries a 16 by 16 image for both its enabled and its
    // disabled state.
    for (TRzBitBtn* button : {form->BTNFreeze, form->BTNUnFreeze, form->BTNExit}) {
        EXPECT_EQ(button->EnabledPicture().size(), QSize(16, 16));
        EXPECT_EQ(button->DisabledPicture().size(), QSize(16, 16));
    }
}

// The state straight after construction, before the timer has fired once.
TEST_F(MainFormTest, StartsEmptyWithTheBarShownAndTheTimerRunning)
{
    EXPECT_EQ(form->TrafficTabs->Count(), 0);
    // With no tabs at all the index is -1, not 0.
    EXPECT_EQ(form->TrafficTabs->TabIndex(), -1);
    EXPECT_EQ(form->CurrentTraffic, nullptr);
    for (TLabeledEdit* edit : valueEdits())
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_TRUE(form->StatusText->text().isEmpty());
    EXPECT_TRUE(form->pnlBottom->isVisible());
    EXPECT_EQ(form->pc->currentWidget(), form->tsTraffic);
    EXPECT_TRUE(form->Timer->Enabled());
    EXPECT_EQ(form->Timer->Interval(), 1000);
    EXPECT_FALSE(form->cbOnTop->isChecked());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // All four bar buttons start visible and enabled, including the two that lie below the bar's
    // visible area.
    for (QPushButton* button :
         {static_cast<QPushButton*>(form->BTNFreeze), static_cast<QPushButton*>(form->BTNUnFreeze),
          form->ClearCountersButton, form->RemoveInactiveButton}) {
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
    // Present, but wholly below what the bar shows.
    for (QPushButton* button : {form->ClearCountersButton, form->RemoveInactiveButton})
        EXPECT_GE(button->y(), form->pnlBottom->height());
    // The platform double records each call, so an empty list shows that nothing read the
    // interface table during construction.
    EXPECT_TRUE(ifTable().calls.empty()) << "no cycle before the first tick";
    // No widget anywhere in the window carries a hint.
    for (QWidget* widget : form->findChildren<QWidget*>())
        EXPECT_TRUE(widget->toolTip().isEmpty())
            << widget->objectName().toStdString() << " has a hint";
}

TEST_F(MainFormTest, ShowsChineseCaptionsAndNoEnglishLayoutText)
{
    struct Caption {
        QString shown;
        const char* expected;
    };
    // Each expected text is turned into a QString through zh, UTF-8, before the comparison. The
    // history tables' headers are checked across both tables.
    const Caption captions[] = {
        {form->BTNFreeze->text(), "暂停"},
        {form->BTNUnFreeze->text(), "继续"},
        {form->BTNExit->text(), "退出"},
        {form->cbOnTop->text(), "总在最前"},
        {form->pc->tabText(0), "流量监控"},
        {form->pc->tabText(1), "流量图"},
        {form->pc->tabText(2), "历史"},
        {form->pc->tabText(3), "关于"},
        {form->miFreeze->text(), "暂停"},
        {form->miUnFreeze->text(), "继续"},
        {form->miClearCounters->text(), "清除计数"},
        {form->miRemoveInactive->text(), "移除"},
        {form->ledAdapterDescription->EditLabel()->text(), "适配器描述"},
        {form->ledMACAddress->EditLabel()->text(), "MAC地址"},
        {form->ledSpeed->EditLabel()->text(), "速度"},
        {form->gbTime->title(), "时间"},
        {form->ledStartedAt->EditLabel()->text(), "开始时间:"},
        {form->ledActiveFor->EditLabel()->text(), "持续时间:"},
        {form->gbIN->title(), "下载"},
        {form->gbOUT->title(), "上传"},
        {form->ledOctInSec->EditLabel()->text(), "当前流量/秒"},
        {form->ledPeakINSec->EditLabel()->text(), "峰值流量/秒"},
        {form->ledAvgINSec->EditLabel()->text(), "平均流量/秒"},
        {form->ledTotalIN->EditLabel()->text(), "累计"},
        {form->ledOctOUTSec->EditLabel()->text(), "当前流量/秒"},
        {form->ledPeakOUTSec->EditLabel()->text(), "峰值流量/秒"},
        {form->ledAvgOUTSec->EditLabel()->text(), "平均流量/秒"},
        {form->ledTotalOUT->EditLabel()->text(), "累计"},
        {form->tsHistory->ledMonthIn->EditLabel()->text(), "本月下载"},
        {form->tsHistory->ledMonthOut->EditLabel()->text(), "本月上传"},
        {form->tsHistory->ledMonthTotal->EditLabel()->text(), "本月合计"},
        {form->tsHistory->gridDays->horizontalHeaderItem(0)->text(), "日期"},
        {form->tsHistory->gridMonths->horizontalHeaderItem(0)->text(), "月份"},
        {form->tsHistory->gridDays->horizontalHeaderItem(1)->text(), "下载"},
        {form->tsHistory->gridDays->horizontalHeaderItem(2)->text(), "上传"},
        {form->tsHistory->gridMonths->horizontalHeaderItem(3)->text(), "合计"},
        {form->Label1->text(), "Brisvale"},
        {form->Label2->text(), "(Ver 2.4)"},
        {form->Label5->text(), "主页:"},
        {form->Label6->text(), "邮箱:"},
        {form->RzURLLabel4->text(), "https://brisvale.example/zh/"},
        {form->RzURLLabel4->Target(), "https://brisvale.example/zh/"},
        {form->RzURLLabel1->text(), "brisvale@brisvale.example"},
        {form->ClearCountersButton->text(), "Clear counters"},
        {form->RemoveInactiveButton->text(), "Remove"},
        {form->windowTitle(), "Brisvale"},
    };
    // The comparison is of QStrings, not bytes.
    for (const Caption& caption : captions)
        EXPECT_EQ(caption.shown, zh(caption.expected));

    // Every text the window holds, wherever it is.
    QStringList texts;
    for (auto* label : form->findChildren<QLabel*>())
        texts << label->text();
    for (auto* button : form->findChildren<QAbstractButton*>())
        texts << button->text();
    for (auto* box : form->findChildren<QGroupBox*>())
        texts << box->title();
    for (int i = 0; i < form->pc->count(); ++i)
        texts << form->pc->tabText(i);
    for (const QAction* item : form->pmCommands->actions())
        texts << item->text();
    for (auto* table : form->findChildren<QTableWidget*>())
        for (int c = 0; c < table->columnCount(); ++c)
            texts << table->horizontalHeaderItem(c)->text();
    texts << tabCaptions();
    // Texts that the layout holds in English. No text of the Chinese window may be one of them,
    // digit-only texts included. The bar's two English buttons checked above are not on this list.
    const char* layoutTexts[] = {"Freeze",
                                 "UnFreeze",
                                 "Exit",
                                 "Stay On Top",
                                 "Traffic monitor",
                                 "About...",
                                 "Adapter description",
                                 "MAC Address",
                                 "Speed",
                                 "Time:",
                                 "Started at",
                                 "Duration",
                                 "IN (download)",
                                 "OUT (upload)",
                                 "Traffic / second",
                                 "Peak / second",
                                 "Average / second",
                                 "TOTAL",
                                 "HomePage:",
                                 "EMail:",
                                 "StatusText",
                                 "https://brisvale.example/",
                                 "1",
                                 "2",
                                 "3",
                                 "Traffic graph",
                                 "History",
                                 "This month: download",
                                 "upload",
                                 "total",
                                 "Date",
                                 "Month",
                                 "Download",
                                 "Upload",
                                 "Total"};
    // Each text is matched whole, so a text that only contains one of these words does not fail.
    for (const char* english : layoutTexts)
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
}

TEST_F(MainFormTest, AboutPageHidesTheBarAndGrowsThePages)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    // The click lands on the centre of the About tab's rectangle, as a user's would.
    QTabBar* pages = form->pc->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {},
                      pages->tabRect(form->pc->indexOf(form->tsAbout)).center());
    ASSERT_EQ(form->pc->currentWidget(), form->tsAbout);
    EXPECT_FALSE(form->pnlBottom->isVisible());
    // With the bar hidden, the main panel takes the window's full 381 height. The page control
    // grows from 325 to 371, the bar's 46, and the page by the same 46.
    EXPECT_EQ(form->pnlMain->geometry(), QRect(0, 0, 491, 381));
    EXPECT_EQ(form->pc->geometry(), QRect(5, 5, 481, 371));
    EXPECT_EQ(form->tsAbout->size(), QSize(473, 296 + 46));

    // Back on the first page every size returns to that of the bar shown, and the adapter tabs to
    // their place at y 275.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    ASSERT_EQ(form->pc->currentWidget(), form->tsTraffic);
    EXPECT_TRUE(form->pnlBottom->isVisible());
    EXPECT_EQ(form->pc->geometry(), QRect(5, 5, 481, 325));
    EXPECT_EQ(form->tsTraffic->size(), QSize(473, 296));
    EXPECT_EQ(form->TrafficTabs->geometry(), QRect(0, 275, 473, 21));
}

TEST_F(MainFormTest, StayOnTopFollowsTheCheckBox)
{
    // Three clicks toggle on, off and on again, checking both directions and a second turn on.
    for (bool expected : {true, false, true}) {
        // On the box itself.
        QTest::mouseClick(form->cbOnTop, Qt::LeftButton, {},
                          QPoint(8, form->cbOnTop->height() / 2));
        EXPECT_EQ(form->cbOnTop->isChecked(), expected);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), expected);
        // Changing the on-top flag must keep the tool flag. Setting a widget's window flags in Qt
        // hides it, so the window must also be visible again afterwards.
        EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(MainFormTest, HomePageLinkOpensTheChinesePage)
{
    QList<QUrl> opened;
    // SetOpener returns the opener it replaces; that one is put back before the expectation is
    // checked.
    const UrlOpener previous = TRzURLLabel::SetOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    // The link is clickable only on the About page, so that page is shown first.
    QTest::mouseClick(form->pc->tabBar(), Qt::LeftButton, {},
                      form->pc->tabBar()->tabRect(form->pc->indexOf(form->tsAbout)).center());
    ASSERT_TRUE(form->RzURLLabel4->isVisible());
    QTest::mouseClick(form->RzURLLabel4, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(form->RzURLLabel1, Qt::LeftButton, {}, QPoint(5, 5));
    TRzURLLabel::SetOpener(previous);
    // The two URLs must come in the order of the clicks: the home page first, then the mail link.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://brisvale.example/zh/")),
                                   QUrl(QStringLiteral("mailto:brisvale@brisvale.example"))}));
}

TEST_F(MainFormTest, KeyboardFocusFollowsTheLaidOutOrder)
{
    // Key presses reach the window only once it is the active window, so the walk waits for that
    // first.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    std::vector<QWidget*> order = {form->ledAdapterDescription,
                                   form->ledMACAddress,
                                   form->ledOctInSec,
                                   form->ledAvgINSec,
                                   form->ledPeakINSec,
                                   form->ledTotalIN,
                                   form->ledOctOUTSec,
                                   form->ledAvgOUTSec,
                                   form->ledPeakOUTSec,
                                   form->ledTotalOUT,
                                   form->ledStartedAt,
                                   form->ledActiveFor,
                                   form->ledSpeed};
    // Whether the adapter tabs take focus depends on their focus policy, so they join the order
    // only when it includes tab focus.
    if (form->TrafficTabs->focusPolicy() & Qt::TabFocus)
        order.push_back(form->TrafficTabs);
    order.insert(order.end(), {form->ClearCountersButton, form->RemoveInactiveButton, form->cbOnTop,
                               form->BTNFreeze, form->BTNExit, form->BTNUnFreeze});
    // Focus is put on the first widget. Each Tab press is sent to whichever widget holds focus at
    // that moment, and the next widget in the list must receive focus.
    const auto walk = [&](const std::vector<QWidget*>& expected) {
        expected.front()->setFocus(Qt::TabFocusReason);
        for (std::size_t i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), expected[i])
                << "after " << expected[i - 1]->objectName().toStdString();
        }
    };
    walk(order);

    // With a connected, running record on show the Remove button is hidden and the resume
    // button disabled: both drop out of the order.
    plug(A);
    cycle();
    // std::erase removes both buttons wherever they stand, so the rest of the list keeps its
    // order.
    std::erase(order, form->RemoveInactiveButton);
    std::erase(order, form->BTNUnFreeze);
    walk(order);
}

}  // namespace
}  // namespace brisvale::testing
