// The detail view and the graph page of the record on show.
#include "MainFormFixture.h"

namespace brisvale::testing {
namespace {

// ---- Detail view ----

// The speed on show is the adapter's receive speed from the cycle's own reading of the 64-bit
// counters, and the 32-bit one where that reading has none (all ones there, as a 10 Gbit/s link
// gives it, is a speed the row cannot tell). No page asks the platform again.
TEST_F(MainFormTest, SpeedComesFromTheCyclesSixtyFourBitReading)
{
    using brisvale::testing::ifTable2;
    struct Restore {
        TFormatSettings saved = FormatSettings();
        ~Restore() { FormatSettings() = saved; }
    } restore;
    FormatSettings() = TFormatSettings{",", "."};
    plug(A, 0, 0, 0xFFFFFFFF);
    plug(B, 0, 0, 100000000);
    MIB_IF_ROW2 wide = brisvale::testing::makeIfRow2(A.index, 0, 0, 10'000'000'000);
    wide.TransmitLinkSpeed = 1'000'000'000;  // the receive speed is the one shown
    ifTable2().rows.push_back(wide);
    ifTable2().rows.push_back(brisvale::testing::makeIfRow2(B.index, 0, 0, 100'000'000'000));

    struct Case {
        const char* what;
        DWORD result;  // of the cycle's 64-bit reading
        const char* shown;
    };
    cycle();
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("10.00 Gbps"));
    const Case cases[] = {
        {"64-bit reading", NO_ERROR, "10.00 Gbps"},
        {"rows changed under it", ERROR_INVALID_DATA, "\u2013"},
        {"reading failed", ERROR_GEN_FAILURE, "\u2013"},
        {"reading again", NO_ERROR, "10.00 Gbps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = ifTable2().countersCalls;
        if (c.result != NO_ERROR)
            ifTable2().countersScript.push_back(c.result);
        cycle();
        EXPECT_EQ(form->ledSpeed->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(ifTable2().countersCalls, before + 1) << "one reading per cycle";
    }
    EXPECT_EQ(ifTable2().tableCalls, 0u) << "the whole 64-bit table read for one speed";
    EXPECT_TRUE(ifTable2().entryCalls.empty()) << "a page asked the platform again";

    clickTab(1);
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("100.00 Gbps"));

    // Frozen, the speed stands still with the rest of the record's figures.
    form->BTNFreezeClick(form->BTNFreeze);
    ifTable2().rows[1].ReceiveLinkSpeed = 25'000'000'000;
    cycle();
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("100.00 Gbps"));
    form->BTNUnFreezeClick(form->BTNUnFreeze);
    cycle();
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("25.00 Gbps"));

    // A departed adapter keeps the last speed its reading gave.
    unplug(B.index);
    cycle();
    form->RefreshDisplay();
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("25.00 Gbps"));
}

// Windows says 2^64 - 1 for a speed it does not know (a card without a link, a virtual adapter):
// the edit shows a dash, and a known speed again replaces it; a speed of 0 is a figure.
TEST_F(MainFormTest, AnUnknownSpeedShowsADash)
{
    using brisvale::testing::ifTable2;
    struct Restore {
        TFormatSettings saved = FormatSettings();
        ~Restore() { FormatSettings() = saved; }
    } restore;
    FormatSettings() = TFormatSettings{",", "."};
    plug(A, 0, 0, 0);
    ifTable2().rows.push_back(brisvale::testing::makeIfRow2(A.index, 0, 0, 0));
    struct Case {
        ULONG64 speed;
        const char* shown;
    };
    const Case cases[] = {{0xFFFF'FFFF'FFFF'FFFFu, "\u2013"},
                          {1'000'000'000, "1.00 Gbps"},
                          {0, "0.00 bps"},
                          {0xFFFF'FFFF'FFFF'FFFFu, "\u2013"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ifTable2().rows[0].ReceiveLinkSpeed = c.speed;
        cycle();
        EXPECT_EQ(form->ledSpeed->text(), QString::fromUtf8(c.shown));
    }
}

// A text exactly `width` pixels wide in the font, made of printable ASCII without blanks.
QString textOfWidth(const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    QString base;
    while (metrics.horizontalAdvance(base + QStringLiteral("mm")) < width)
        base += QLatin1Char('m');
    for (char first = 33; first < 127; ++first)
        for (char second = 33; second < 127; ++second) {
            QString text = base + QLatin1Char(first) + QLatin1Char(second);
            if (metrics.horizontalAdvance(text) == width)
                return text;
        }
    return {};
}

QString plainTextOf(const QString& toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

TEST_F(MainFormTest, DescriptionGetsATooltipOnlyWhenWiderThanItsEdit)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    TLabeledEdit* edit = form->ledAdapterDescription;
    // A flat one-pixel border on each side.
    const int client = edit->width() - 2;
    struct Case {
        QString text;
        bool hint;
    };
    const Case cases[] = {
        {textOfWidth(form->font(), client), false},
        {textOfWidth(form->font(), client + 1), true},
        {QStringLiteral("<b>x</b> &amp; ") + textOfWidth(form->font(), client), true},
        {QString(), false},
    };
    DWORD index = 100;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        ASSERT_TRUE(test.text.isEmpty() == (&test == &cases[3]));
        const QByteArray description = test.text.toUtf8();
        plug({++index, description.constData(), 0});
        cycle();
        clickTab(form->TrafficTabs->Count() - 1);
        ASSERT_EQ(edit->text(), test.text);
        EXPECT_EQ(edit->property("Hint").toString(), test.text);
        EXPECT_EQ(edit->toolTip().isEmpty(), !test.hint);
        if (!test.hint)
            continue;
        EXPECT_EQ(plainTextOf(edit->toolTip()), test.text);
        // What the tooltip itself shows when the mouse rests on the edit.
        QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &rest);
        auto* tip = qobject_cast<QLabel*>([] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->inherits("QTipLabel"))
                    return widget;
            return static_cast<QWidget*>(nullptr);
        }());
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(plainTextOf(tip->text()), test.text);
        QToolTip::hideText();
    }
}

TEST_F(MainFormTest, StartTimeShowsTheDateAloneAtMidnight)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP() << "the time format is the Windows user's, not the one this case sets";
    const local_days day = local_days{2024y / March / 5};
    clock = day + 500ms;
    plug(A);
    cycle();
    const QString date = QLocale::system().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    EXPECT_EQ(form->ledStartedAt->text(), date);

    clock = day + 1s + 500ms;
    pressFromKeyboard(form->ClearCountersButton);
    const QString withTime = form->ledStartedAt->text();
    EXPECT_TRUE(withTime.startsWith(date + QLatin1Char(' '))) << withTime.toStdString();
    EXPECT_TRUE(withTime.contains(QStringLiteral("0:00:01"))) << withTime.toStdString();
}

// ---- Graph page ----

TEST_F(MainFormTest, GraphShowsTheLastThreeHundredCyclesOfTheRecordOnShow)
{
    plug(A);
    cycle();
    // Cycle k brings k * 10 bytes in and k bytes out.
    constexpr DWORD Cycles = 310;
    for (DWORD k = 1; k <= Cycles; ++k) {
        row(A.index).dwInOctets += 10 * k;
        row(A.index).dwOutOctets += k;
        cycle();
    }
    ASSERT_EQ(record(0)->Samples.size(), brisvale::traffic::SampleRing::Capacity);
    showPage(form->tsGraph);
    EXPECT_TRUE(form->pnlBottom->isVisible()) << "the commands act on the record on show here too";
    EXPECT_EQ(form->tsGraph->TrafficGraph->title(), QStringLiteral("Adapter A  ") + caption(1));
    EXPECT_TRUE(form->tsGraph->TrafficGraph->hint().isEmpty());
    struct Case {
        int ago;
        DWORD k;
    };
    for (const Case& test :
         {Case{0, Cycles}, Case{1, Cycles - 1}, Case{150, Cycles - 150}, Case{299, Cycles - 299}}) {
        SCOPED_TRACE(test.ago);
        EXPECT_EQ(readOutAt(test.ago), QString::number(test.ago) + zh(" 秒前  下载 ") +
                                           bytes(10ULL * test.k) + zh("  上传 ") + bytes(test.k));
    }
    hover(form->tsGraph->TrafficGraph->slotX(0) + 20);
    EXPECT_TRUE(form->tsGraph->TrafficGraph->readOut().isEmpty()) << "right of the newest cycle";
    QEvent leave(QEvent::Leave);
    readOutAt(5);
    QApplication::sendEvent(form->tsGraph->TrafficGraph, &leave);
    EXPECT_TRUE(form->tsGraph->TrafficGraph->readOut().isEmpty());
}

TEST_F(MainFormTest, GraphLineStopsWhileFrozenOrDisconnected)
{
    plug(A);
    plug(B);
    cycle();
    const auto traffic = [&](int cycles) {
        for (int i = 0; i < cycles; ++i) {
            for (const Adapter& adapter : {A, B})
                if (std::any_of(ifTable().rows.begin(), ifTable().rows.end(),
                                [&](const MIB_IFROW& r) { return r.dwIndex == adapter.index; }))
                    row(adapter.index).dwInOctets += 1000;
            cycle();
        }
    };
    traffic(2);
    QTest::mouseClick(form->BTNFreeze, Qt::LeftButton);
    traffic(3);
    QTest::mouseClick(form->BTNUnFreeze, Qt::LeftButton);
    traffic(2);
    unplug(B.index);
    traffic(2);
    plug(B);
    traffic(2);

    // Newest first: t = sample taken, - = gap.
    const auto pattern = [](const TTraffic* traffic) {
        std::string marks;
        for (std::size_t ago = 0; ago < traffic->Samples.size(); ++ago)
            marks += traffic->Samples.back(ago).taken ? 't' : '-';
        return marks;
    };
    EXPECT_EQ(pattern(record(0)), "tttttt---tt") << "A: frozen for three cycles";
    EXPECT_EQ(pattern(record(1)), "----ttttttt") << "B: gone, and still disconnected once back";

    showPage(form->tsGraph);
    EXPECT_EQ(readOutAt(9), zh("9 秒前  下载 ") + bytes(1000) + zh("  上传 ") + bytes(0));
    EXPECT_EQ(readOutAt(7), zh("7 秒前  无数据"));
    EXPECT_EQ(readOutAt(5), zh("5 秒前  下载 ") + bytes(4000) + zh("  上传 ") + bytes(0))
        << "the first sample after resuming carries what came in while frozen";
    EXPECT_EQ(readOutAt(0), zh("0 秒前  下载 ") + bytes(1000) + zh("  上传 ") + bytes(0));
    showPage(form->tsTraffic);
    clickTab(1);
    showPage(form->tsGraph);
    EXPECT_EQ(readOutAt(3), zh("3 秒前  无数据"));
    EXPECT_EQ(readOutAt(4), zh("4 秒前  下载 ") + bytes(1000) + zh("  上传 ") + bytes(0));
}

// A minute's suspend, on a clock that counts it: the cycle after it is sixty equal seconds in
// the figures, the duration and the totals, and a break of sixty cycles in the graph. The 32-bit
// counter passed its top during the suspend; the cycle's 64-bit reading has all of it.
TEST_F(MainFormTest, ASuspendIsAGapOfThatManySecondsNotOneTallSecond)
{
    using brisvale::testing::ifTable2;
    constexpr DWORD Start = 0xFFFFFF00u;
    plug(A, Start, Start);
    ifTable2().rows.push_back(
        brisvale::testing::makeIfRow2(A.index, 0x7'FFFF'FF00u, 0x7'FFFF'FF00u, 100'000'000));
    const auto pass = [&](std::uint64_t in, std::uint64_t out, milliseconds elapsed) {
        row(A.index).dwInOctets += static_cast<DWORD>(in);
        row(A.index).dwOutOctets += static_cast<DWORD>(out);
        ifTable2().rows[0].InOctets += in;
        ifTable2().rows[0].OutOctets += out;
        sinceBoot += elapsed;
        cycle();
    };
    cycle();
    pass(1000, 1000, 1s);
    ASSERT_EQ(form->ledOctInSec->text(), bytes(1000));

    // 100 MB a second in, 1000 B a second out, for a minute and a little.
    pass(60 * 100'000'000ULL, 60'000, 60s + 300ms);
    EXPECT_EQ(form->ledOctInSec->text(), bytes(100'000'000));
    EXPECT_EQ(form->ledPeakINSec->text(), bytes(100'000'000));
    EXPECT_EQ(form->ledTotalIN->text(), bytes(6'000'001'000));
    EXPECT_EQ(form->ledAvgINSec->text(), bytes(6'000'001'000 / 61));
    EXPECT_EQ(form->ledOctOUTSec->text(), bytes(1000));
    EXPECT_EQ(form->ledPeakOUTSec->text(), bytes(1000));
    EXPECT_EQ(form->ledTotalOUT->text(), bytes(61000));
    EXPECT_EQ(form->ledAvgOUTSec->text(), bytes(1000));
    EXPECT_EQ(form->ledActiveFor->text(), QStringLiteral("00:01:01"));

    showPage(form->tsGraph);
    for (const int ago : {0, 1, 30, 59}) {
        SCOPED_TRACE(ago);
        EXPECT_EQ(readOutAt(ago), QString::number(ago) + zh(" 秒前  无数据"));
    }
    EXPECT_EQ(readOutAt(60), zh("60 秒前  下载 ") + bytes(1000) + zh("  上传 ") + bytes(1000));

    // The line goes on after the break; two seconds, a late cycle, are one sample as always.
    pass(500, 0, 1s);
    pass(3000, 0, 2s + 400ms);
    EXPECT_EQ(readOutAt(0), zh("0 秒前  下载 ") + bytes(3000) + zh("  上传 ") + bytes(0));
    EXPECT_EQ(readOutAt(1), zh("1 秒前  下载 ") + bytes(500) + zh("  上传 ") + bytes(0));
    EXPECT_EQ(readOutAt(2), zh("2 秒前  无数据"));
    EXPECT_EQ(readOutAt(62), zh("62 秒前  下载 ") + bytes(1000) + zh("  上传 ") + bytes(1000));
    EXPECT_EQ(form->ledOctInSec->text(), bytes(3000));
    EXPECT_EQ(form->ledPeakINSec->text(), bytes(100'000'000));
    EXPECT_EQ(form->ledActiveFor->text(), QStringLiteral("00:01:03"));
    EXPECT_EQ(form->ledTotalIN->text(), bytes(6'000'004'500));
}

TEST_F(MainFormTest, ClearCountersEmptiesTheGraphAndItFillsAgain)
{
    plug(A);
    cycle();
    row(A.index).dwInOctets += 5000;
    cycle();
    showPage(form->tsGraph);
    ASSERT_FALSE(readOutAt(0).isEmpty());
    rightClick(form->tsGraph->TrafficGraph, QPoint(50, 50));
    EXPECT_FALSE(form->pmCommands->isVisible()) << "the graph itself has no menu";
    showPage(form->tsTraffic);
    rightClick(form->GroupBox, QPoint(5, 5));
    choose(form->miClearCounters);
    EXPECT_EQ(record(0)->Samples.size(), 0u);
    showPage(form->tsGraph);
    EXPECT_TRUE(readOutAt(0).isEmpty());
    EXPECT_EQ(form->tsGraph->TrafficGraph->title(), QStringLiteral("Adapter A  ") + caption(1));
    row(A.index).dwInOctets += 700;
    cycle();
    EXPECT_EQ(readOutAt(0), zh("0 秒前  下载 ") + bytes(700) + zh("  上传 ") + bytes(0));
}

TEST_F(MainFormTest, GraphFollowsTheSelectedAdapterAndShowsAHintWithoutOne)
{
    brisvale::window::TrafficGraph* graph = form->tsGraph->TrafficGraph;
    showPage(form->tsGraph);
    EXPECT_FALSE(graph->hint().isEmpty());
    EXPECT_TRUE(graph->title().isEmpty());
    EXPECT_TRUE(graph->scaleLabels().isEmpty());
    EXPECT_TRUE(readOutAt(0).isEmpty());

    plug(A);
    plug(B);
    cycle();
    row(A.index).dwInOctets += 111;
    row(B.index).dwInOctets += 222;
    cycle();
    EXPECT_TRUE(graph->hint().isEmpty());
    EXPECT_EQ(graph->title(), QStringLiteral("Adapter A  ") + caption(1));
    showPage(form->tsTraffic);
    clickTab(1);
    showPage(form->tsGraph);
    EXPECT_EQ(graph->title(), QStringLiteral("Adapter B  ") + caption(2));
    EXPECT_EQ(readOutAt(0), zh("0 秒前  下载 ") + bytes(222) + zh("  上传 ") + bytes(0));

    // B goes and is removed: no record is left on show.
    unplug(B.index);
    cycle();
    form->RemoveInactiveButtonClick(form->RemoveInactiveButton);
    EXPECT_EQ(form->CurrentTraffic, nullptr);
    EXPECT_FALSE(graph->hint().isEmpty());
    EXPECT_TRUE(graph->title().isEmpty());
    EXPECT_TRUE(readOutAt(0).isEmpty());
}

TEST_F(MainFormTest, GraphScaleFollowsTheLargestFigureInFormatBytesSteps)
{
    struct Case {
        DWORD in;
        DWORD out;
        DWORD step;
    };
    const Case cases[] = {
        {0, 0, 1024},  // an idle adapter: the smallest scale
        {4096, 10, 1024},  // exactly the top line
        {4097, 0, 2048},  // a byte more: the next step
        {100, 5 * 1024 * 1024, 2 * 1024 * 1024},  // the larger of the two figures counts
        {300000, 0, 100 * 1024},
        {0xFFFFFFFF, 0, 1024 * 1024 * 1024},  // the largest figure there is
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.in + test.out);
        start();
        plug(A);
        cycle();
        row(A.index).dwInOctets += test.in;
        row(A.index).dwOutOctets += test.out;
        cycle();
        QStringList expected;
        for (std::uint64_t line = 0; line <= 4; ++line)
            expected << bytes(
                static_cast<DWORD>(std::min<std::uint64_t>(line * test.step, 0xFFFFFFFF)));
        EXPECT_EQ(form->tsGraph->TrafficGraph->scaleLabels(), expected);
    }
}

}  // namespace
}  // namespace brisvale::testing
