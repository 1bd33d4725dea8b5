// The window in either language: every text of both languages after a switch each way and at a
// start in each, the choice kept in the settings, and every caption fitting its component.

#include <functional>
#include <utility>

#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>

#include "Language.h"
#include "MainFormFixture.h"
#include "Settings.h"
#include "TrayIcon.h"

namespace brisvale::testing {

namespace {

using cli::Language;

// One row of the text table. The name only labels a failure, the getter reads what the window
// shows at the moment of the check, and expectTexts compares its UTF-8 form with the field for the
// language in force.
struct Text {
    const char* component;
    std::function<QString(const TMainForm&)> shown;
    const char* chinese;
    const char* english;
};

// A labeled edit does not hold its caption itself; the caption sits on the separate label that
// EditLabel returns, so that is where the text is read.
QString labelOf(const TLabeledEdit* edit)
{
    return edit->EditLabel()->text();
}

// Every text that changes with the language, in both.
const std::vector<Text>& texts()
{
    // Built once, on the first call, and shared by every test after it. The rows after "What stays
    // as the layout has it" carry the same text in both fields, so a switch that wrongly rewrote
    // one of them fails. The TrafficGraph row expects the title of the one adapter that startIn
    // plugs.
    static const std::vector<Text> table = {
        {"BTNFreeze", [](const TMainForm& f) { return f.BTNFreeze->text(); }, "暂停", "Freeze"},
        {"BTNUnFreeze", [](const TMainForm& f) { return f.BTNUnFreeze->text(); }, "继续",
         "UnFreeze"},
        {"BTNExit", [](const TMainForm& f) { return f.BTNExit->text(); }, "退出", "Exit"},
        {"cbOnTop", [](const TMainForm& f) { return f.cbOnTop->text(); }, "总在最前",
         "Stay On Top"},
        {"tsTraffic", [](const TMainForm& f) { return f.pc->tabText(0); }, "流量监控",
         "Traffic monitor"},
        {"tsGraph", [](const TMainForm& f) { return f.pc->tabText(1); }, "流量图", "Traffic graph"},
        {"tsHistory", [](const TMainForm& f) { return f.pc->tabText(2); }, "历史", "History"},
        {"tsAbout", [](const TMainForm& f) { return f.pc->tabText(3); }, "关于", "About..."},
        {"miFreeze", [](const TMainForm& f) { return f.miFreeze->text(); }, "暂停", "Freeze"},
        {"miUnFreeze", [](const TMainForm& f) { return f.miUnFreeze->text(); }, "继续", "UnFreeze"},
        {"miClearCounters", [](const TMainForm& f) { return f.miClearCounters->text(); },
         "清除计数", "Clear counters"},
        {"miRemoveInactive", [](const TMainForm& f) { return f.miRemoveInactive->text(); }, "移除",
         "Remove"},
        {"miRemoveVanished", [](const TMainForm& f) { return f.miRemoveVanished->text(); },
         "移除所有断开的适配器", "Remove all vanished adapters"},
        {"miHardwareOnly", [](const TMainForm& f) { return f.miHardwareOnly->text(); },
         "只显示硬件适配器", "Hardware adapters only"},
        {"miRememberWindow", [](const TMainForm& f) { return f.miRememberWindow->text(); },
         "记住窗口", "Remember the window"},
        {"pmLanguage", [](const TMainForm& f) { return f.pmLanguage->title(); }, "语言 / Language",
         "语言 / Language"},
        {"ledAdapterDescription",
         [](const TMainForm& f) { return labelOf(f.ledAdapterDescription); }, "适配器描述",
         "Adapter description"},
        {"ledMACAddress", [](const TMainForm& f) { return labelOf(f.ledMACAddress); }, "MAC地址",
         "MAC Address"},
        {"ledSpeed", [](const TMainForm& f) { return labelOf(f.ledSpeed); }, "速度", "Speed"},
        {"gbTime", [](const TMainForm& f) { return f.gbTime->title(); }, "时间", "Time:"},
        {"ledStartedAt", [](const TMainForm& f) { return labelOf(f.ledStartedAt); },
         "开始时间:", "Started at"},
        {"ledActiveFor", [](const TMainForm& f) { return labelOf(f.ledActiveFor); },
         "持续时间:", "Duration"},
        {"gbIN", [](const TMainForm& f) { return f.gbIN->title(); }, "下载", "IN (download)"},
        {"ledOctInSec", [](const TMainForm& f) { return labelOf(f.ledOctInSec); }, "当前流量/秒",
         "Traffic / second"},
        {"ledPeakINSec", [](const TMainForm& f) { return labelOf(f.ledPeakINSec); }, "峰值流量/秒",
         "Peak / second"},
        {"ledAvgINSec", [](const TMainForm& f) { return labelOf(f.ledAvgINSec); }, "平均流量/秒",
         "Average / second"},
        {"ledTotalIN", [](const TMainForm& f) { return labelOf(f.ledTotalIN); }, "累计", "TOTAL"},
        {"gbOUT", [](const TMainForm& f) { return f.gbOUT->title(); }, "上传", "OUT (upload)"},
        {"ledOctOUTSec", [](const TMainForm& f) { return labelOf(f.ledOctOUTSec); }, "当前流量/秒",
         "Traffic / second"},
        {"ledPeakOUTSec", [](const TMainForm& f) { return labelOf(f.ledPeakOUTSec); },
         "峰值流量/秒", "Peak / second"},
        {"ledAvgOUTSec", [](const TMainForm& f) { return labelOf(f.ledAvgOUTSec); }, "平均流量/秒",
         "Average / second"},
        {"ledTotalOUT", [](const TMainForm& f) { return labelOf(f.ledTotalOUT); }, "累计", "TOTAL"},
        {"ledMonthIn", [](const TMainForm& f) { return labelOf(f.tsHistory->ledMonthIn); },
         "本月下载", "This month: download"},
        {"ledMonthOut", [](const TMainForm& f) { return labelOf(f.tsHistory->ledMonthOut); },
         "本月上传", "upload"},
        {"ledMonthTotal", [](const TMainForm& f) { return labelOf(f.tsHistory->ledMonthTotal); },
         "本月合计", "total"},
        {"gridDays",
         [](const TMainForm& f) {
             // All of the day table's header captions are joined with '|' so that one row checks
             // every column; the month table's row below checks only its first column.
             QStringList columns;
             for (int c = 0; c < f.tsHistory->gridDays->columnCount(); ++c)
                 columns << f.tsHistory->gridDays->horizontalHeaderItem(c)->text();
             return columns.join(u'|');
         },
         "日期|下载|上传|合计", "Date|Download|Upload|Total"},
        {"gridMonths",
         [](const TMainForm& f) {
             return f.tsHistory->gridMonths->horizontalHeaderItem(0)->text();
         },
         "月份", "Month"},
        {"Label5", [](const TMainForm& f) { return f.Label5->text(); }, "主页:", "HomePage:"},
        {"Label6", [](const TMainForm& f) { return f.Label6->text(); }, "邮箱:", "EMail:"},
        {"RzURLLabel4", [](const TMainForm& f) { return f.RzURLLabel4->text(); },
         "https://brisvale.example/zh/", "https://brisvale.example/"},
        {"RzURLLabel4 target", [](const TMainForm& f) { return f.RzURLLabel4->Target(); },
         "https://brisvale.example/zh/", "https://brisvale.example/"},
        {"StatusText", [](const TMainForm& f) { return f.StatusText->text(); }, "连接, 运行",
         "Connected, Running"},
        {"TrafficGraph", [](const TMainForm& f) { return f.tsGraph->TrafficGraph->title(); },
         "loopback (test)   10.  0.  0.  1", "loopback (test)   10.  0.  0.  1"},
        // What stays as the layout has it in both.
        {"MainForm", [](const TMainForm& f) { return f.windowTitle(); }, "Brisvale", "Brisvale"},
        {"Label1", [](const TMainForm& f) { return f.Label1->text(); }, "Brisvale", "Brisvale"},
        {"Label2", [](const TMainForm& f) { return f.Label2->text(); }, "(Ver 2.4)", "(Ver 2.4)"},
        {"RzURLLabel1", [](const TMainForm& f) { return f.RzURLLabel1->text(); },
         "brisvale@brisvale.example", "brisvale@brisvale.example"},
        {"ClearCountersButton", [](const TMainForm& f) { return f.ClearCountersButton->text(); },
         "Clear counters", "Clear counters"},
    };
    return table;
}

// The one adapter that every window of these tests shows; the graph test finds its interface row
// through Loopback.index.
const Adapter Loopback{1, "loopback (test)", 1};

// Uses MainFormTest's window, platform double and helpers, but startIn replaces the fixture's
// window with one built in a chosen language.
class LanguageTest : public MainFormTest {
protected:
    void TearDown() override
    {
        MainFormTest::TearDown();
        // Runs after the base teardown has dropped the window. It puts the language back to
        // Chinese so that tests run after this one, which expect the Chinese captions, still start
        // in Chinese.
        cli::useLanguage(Language::Chinese);
    }

    // A window as the program makes it: the language chosen first, a settings store in the
    // test's folder, one adapter on show.
    void startIn(Language language)
    {
        // The fixture's window is dropped and the platform double cleared first, so the new window
        // starts from an empty interface table.
        form.reset();
        resetPlatform();
        // The language is set before the window is built, so its texts are those of a start in
        // that language and not of a switch.
        ASSERT_TRUE(cli::useLanguage(language));
        // No history, and a settings store in this test's folder, the same file that
        // storedLanguage reads back.
        form = std::make_unique<TMainForm>(nullptr, nullptr,
                                           std::make_unique<settings::Settings>(settingsPath()));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // One plug and one cycle put the adapter's record on show; the StatusText and TrafficGraph
        // rows of the table need that record.
        plug(Loopback);
        cycle();
        ASSERT_EQ(form->CurrentTraffic, record(0));
    }

    // Picks the language's item of the context menu, and lets every widget hear of the change.
    void choose(Language language)
    {
        (language == Language::English ? form->miEnglish : form->miChinese)->trigger();
        // Delivers the events that were posted rather than sent by the switch, so widgets that
        // update on a posted event have done so before any text is read.
        QCoreApplication::sendPostedEvents();
    }

    void expectTexts(Language language)
    {
        // Each failure prints the component's name with the two texts as UTF-8 strings. The two
        // menu items' check marks and cli's current language must also agree with the language
        // expected.
        const bool english = language == Language::English;
        for (const Text& text : texts())
            EXPECT_EQ(text.shown(*form).toStdString(), english ? text.english : text.chinese)
                << text.component;
        EXPECT_EQ(form->miEnglish->isChecked(), english);
        EXPECT_EQ(form->miChinese->isChecked(), !english);
        EXPECT_EQ(cli::currentLanguage(), language);
    }

    // A fresh Settings is read from the file on every call, so the result is what the window wrote
    // there and not a copy held in memory.
    QString storedLanguage() const { return settings::Settings(settingsPath()).language(); }
    QString settingsPath() const { return folder.filePath(QStringLiteral("brisvale.conf")); }

    // The XXXXXX in the template becomes a unique name, and the folder with its settings file is
    // removed when the fixture is destroyed.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-language-XXXXXX")};
};

TEST_F(LanguageTest, EveryTextFollowsASwitchEachWayAndTheChoiceIsKept)
{
    startIn(Language::Chinese);
    expectTexts(Language::Chinese);
    // A start writes no choice: the stored language stays empty until a menu item is picked.
    EXPECT_EQ(storedLanguage(), QString());

    choose(Language::English);
    expectTexts(Language::English);
    // Each pick writes its own code, "en" here and "zh" after the switch back, so both directions
    // reach the file.
    EXPECT_EQ(storedLanguage(), QStringLiteral("en"));

    choose(Language::Chinese);
    expectTexts(Language::Chinese);
    EXPECT_EQ(storedLanguage(), QStringLiteral("zh"));
}

// The tray's menu and tooltip, which live beside the window, follow too.
TEST_F(LanguageTest, TheTraysMenuAndTooltipFollow)
{
    startIn(Language::Chinese);
    window::TrayIcon tray(form.get(), [] { return false; });
    // The texts are read at each call, so every call sees the language in force at that moment.
    const auto menu = [&] {
        QStringList texts;
        for (QAction* item : {tray.showAction(), tray.onTopAction(), tray.keepInTrayAction(),
                              tray.rememberAction(), tray.exitAction()})
            texts << item->text();
        return texts.join(u'|').toStdString();
    };
    EXPECT_EQ(menu(), "显示窗口|总在最前|关闭窗口时保留在托盘|记住窗口|退出");
    choose(Language::English);
    EXPECT_EQ(menu(), "Show the window|Stay On Top|Keep in the tray when closed|"
                      "Remember the window|Exit");
    // A tip with only a description, so both rates are zero. The expected text builds each rate
    // with FormatBytes(0), so the check does not depend on how zero bytes are written.
    window::TrayTip tip;
    tip.description = QStringLiteral("eth0");
    EXPECT_EQ(window::trayTipText(tip).toStdString(),
              "eth0\nDownload " + FormatBytes(0) + "/s · Upload " + FormatBytes(0) + "/s");
    // Switching back checks that the tray's menu follows in both directions.
    choose(Language::Chinese);
    EXPECT_EQ(menu(), "显示窗口|总在最前|关闭窗口时保留在托盘|记住窗口|退出");
}

TEST_F(LanguageTest, AStartInEitherLanguageShowsItsTexts)
{
    // startIn rebuilds the window on each pass, so the Chinese pass is a second start and not a
    // switch. SCOPED_TRACE puts the language's name on any failure.
    for (const Language language : {Language::English, Language::Chinese}) {
        SCOPED_TRACE(cli::nameOf(language).toStdString());
        startIn(language);
        expectTexts(language);
    }
}

// What the graph draws in words follows the language too: its read-out and its hint.
TEST_F(LanguageTest, TheGraphSpeaksTheLanguage)
{
    startIn(Language::English);
    // The counter is raised and the boot clock moved on one second before the cycle. The graph's
    // newest sample then reads "0 s ago" with 2048 bytes in and none out.
    row(Loopback.index).dwInOctets = 2048;
    sinceBoot += 1s;
    cycle();
    showPage(form->tsGraph);
    EXPECT_EQ(readOutAt(0), QStringLiteral("0 s ago  Download ") + bytes(2048) +
                                QStringLiteral("  Upload ") + bytes(0));
    // There is no cycle after the switch: the same sample's read-out must be redrawn in Chinese
    // from what the graph already holds.
    choose(Language::Chinese);
    EXPECT_EQ(readOutAt(0), zh("0 秒前  下载 ") + bytes(2048) + zh("  上传 ") + bytes(0));
}

// Each text within its component, and no component's text over another's, at the window's size in
// both languages. Run at scale 1 and, by the test list, at scale 2.
class CaptionFit : public LanguageTest, public ::testing::WithParamInterface<Language> {
protected:
    // The room a text takes in a label, as the label draws it on one line.
    static QRect textRect(const QLabel* label)
    {
        // The text is measured in the label's own font. Its height is one line of that font and
        // its width is the advance of the whole text.
        const QFontMetrics metrics(label->font());
        const int width = metrics.horizontalAdvance(label->text());
        const QRect inside = label->contentsRect();
        // The rectangle always starts at the top of the contents and is never centred vertically.
        // Only right alignment moves it sideways: with the contents' right edge at 100 and a text
        // 40 wide, moveRight keeps right at 100 and puts left at 61.
        QRect text(inside.topLeft(), QSize(width, metrics.height()));
        if (label->alignment() & Qt::AlignRight)
            text.moveRight(inside.right());
        return text;
    }

    // Every visible label, button, check box and group box title of the page, in the page's
    // coordinates, with its text; fails where a text does not fit its component.
    std::vector<std::pair<QString, QRect>> captionsOf(QWidget* page)
    {
        std::vector<std::pair<QString, QRect>> found;
        const auto onPage = [page](const QWidget* widget, QRect rect) {
            return QRect(widget->mapTo(page, rect.topLeft()), rect.size());
        };
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // A word-wrapped label breaks its text over lines, and a label with a pixmap shows no
            // text, so the one-line measure would be wrong for both; they are skipped.
            if (!label->isVisibleTo(page) || label->text().isEmpty() || label->wordWrap() ||
                !label->pixmap().isNull())
                continue;
            const QRect text = textRect(label);
            EXPECT_TRUE(label->contentsRect().contains(text))
                << label->objectName().toStdString() << " cut off: " << label->text().toStdString();
            // Each rectangle is stored in the page's coordinates, so captions inside different
            // group boxes can be compared with each other.
            found.emplace_back(label->objectName(), onPage(label, text));
        }
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            // The bar's two buttons below its visible area never show.
            if (!button->isVisibleTo(page) || button->text().isEmpty() ||
                !button->parentWidget()->rect().intersects(button->geometry()))
                continue;
            // A button fits when its size hint, which includes its text, is no wider than the
            // button. The whole button is then kept as its caption's room.
            EXPECT_LE(button->sizeHint().width(), button->width())
                << button->objectName().toStdString()
                << " cut off: " << button->text().toStdString();
            found.emplace_back(button->objectName(), onPage(button, button->rect()));
        }
        for (QGroupBox* box : page->findChildren<QGroupBox*>()) {
            if (!box->isVisibleTo(page) || box->title().isEmpty())
                continue;
            // The title's rectangle is the one the widget's own style reports for the group box's
            // label subcontrol, worked out from an option that carries the box's state and title.
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                             QStyle::SC_GroupBoxLabel, box);
            // The title must be at least as wide as its text, and it must lie inside the box.
            EXPECT_GE(title.width(), box->fontMetrics().horizontalAdvance(box->title()))
                << box->objectName().toStdString();
            EXPECT_TRUE(box->rect().contains(title)) << box->objectName().toStdString();
            found.emplace_back(box->objectName(), onPage(box, title));
        }
        return found;
    }

    // The edits and tables of the page, which no caption may cover.
    static std::vector<std::pair<QString, QRect>> fieldsOf(QWidget* page)
    {
        std::vector<std::pair<QString, QRect>> found;
        // Only visible line edits and tables count as fields, each taken at its full size in the
        // page's coordinates.
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(page) ||
                !(qobject_cast<QLineEdit*>(widget) || qobject_cast<QTableWidget*>(widget)))
                continue;
            found.emplace_back(widget->objectName(),
                               QRect(widget->mapTo(page, QPoint()), widget->size()));
        }
        return found;
    }

    void expectFit(QWidget* page)
    {
        // SCOPED_TRACE names the page on every failure that follows.
        SCOPED_TRACE(page->objectName().toStdString());
        const auto captions = captionsOf(page);
        const auto fields = fieldsOf(page);
        for (std::size_t i = 0; i < captions.size(); ++i) {
            EXPECT_TRUE(page->rect().contains(captions[i].second))
                << captions[i].first.toStdString() << " leaves the page";
            // Each pair of captions is checked once, because j starts past i. Every caption is
            // then checked against every field, so a labeled edit's caption may not reach over its
            // own edit either.
            for (std::size_t j = i + 1; j < captions.size(); ++j)
                EXPECT_FALSE(captions[i].second.intersects(captions[j].second))
                    << captions[i].first.toStdString() << " over "
                    << captions[j].first.toStdString();
            for (const auto& [name, field] : fields)
                EXPECT_FALSE(captions[i].second.intersects(field))
                    << captions[i].first.toStdString() << " over " << name.toStdString();
        }
    }
};

TEST_P(CaptionFit, EveryCaptionFitsItsComponentAndCoversNoOther)
{
#ifdef _WIN32
    // The layout's sizes are those of Windows' own fonts; where they are missing (under Wine)
    // others of other widths stand in, and what fits says nothing.
    if (!QFontDatabase::families().contains(QStringLiteral("Microsoft Sans Serif")))
        GTEST_SKIP() << "no Microsoft Sans Serif on this system";
#endif
    // The language comes from the suite's parameter; startIn builds the window in it.
    startIn(GetParam());
    // The window keeps one fixed size in both languages, so every fit below is measured at the
    // layout's size.
    EXPECT_EQ(form->size(), QSize(491, 381));
    // The pages' tabs all show whole, without scroll buttons.
    const QTabBar* tabs = form->pc->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        // A tab shows whole when its rectangle is at least as wide as its text and ends within the
        // page control's width.
        EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
            << tabs->tabText(i).toStdString();
        EXPECT_LE(tabs->tabRect(i).right(), form->pc->width()) << tabs->tabText(i).toStdString();
    }
    // Three pages are checked; the graph page is not in the list.
    for (QWidget* page :
         {static_cast<QWidget*>(form->tsTraffic), static_cast<QWidget*>(form->tsHistory),
          static_cast<QWidget*>(form->tsAbout)}) {
        showPage(page);
        expectFit(page);
    }
    // The bottom bar is checked from the traffic page, where it is visible. The two buttons placed
    // below its visible area are left out by captionsOf's intersection test.
    showPage(form->tsTraffic);
    expectFit(form->pnlBottom);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CaptionFit,
                         ::testing::Values(Language::Chinese, Language::English),
                         [](const auto& info) {
                             // Names each instance after its language, so the test names read
                             // Chinese and English.
                             return info.param == Language::English ? "English" : "Chinese";
                         });

}  // namespace

}  // namespace brisvale::testing
