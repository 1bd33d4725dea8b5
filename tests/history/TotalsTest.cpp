// The totals per adapter that the metrics serve: all time and this month, from the file and what
// is held in memory, never going back across batches, restarts and another writer's batches.
#include <gtest/gtest.h>

#include "HistoryFixture.h"

namespace brisvale::testing {
namespace {

using history::AdapterKey;
using history::AdapterTotals;
using history::Amount;

constexpr DWORD Eth0 = 2;
constexpr DWORD Wlan0 = 3;

// The totals of the adapter, or a test failure.
AdapterTotals totalsOf(const history::TrafficHistory& history, const std::string& name)
{
    for (const AdapterTotals& totals : history.totals())
        if (totals.adapter.name == name)
            return totals;
    ADD_FAILURE() << "no totals for " << name;
    return {};
}

TEST_F(HistoryTest, TotalsHoldTheFileAndWhatIsNotWrittenAcrossBatchesMonthsAndRestarts)
{
    auto history = open();
    ASSERT_TRUE(history->writing()) << history->message();
    EXPECT_TRUE(history->totals().empty());

    wall = utc(2026, 11, 30, 20);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5000, 7000)});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5100, 7010)});
    wall = utc(2026, 12, 1, 9);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5300, 7040)});

    // Held in memory only: an adapter with no row on file yet.
    AdapterTotals totals = totalsOf(*history, "eth0");
    EXPECT_EQ(totals.adapter, (AdapterKey{"eth0", "02-0A-BC-3D-EF-01"}));
    EXPECT_EQ(totals.allTime, (Amount{300, 40}));
    EXPECT_EQ(totals.month, (Amount{200, 30}));

    // Written, the same; more traffic after the batch adds to the file's sums.
    ASSERT_TRUE(history->flush());
    EXPECT_EQ(totalsOf(*history, "eth0").allTime, (Amount{300, 40}));
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5400, 7050)});
    EXPECT_EQ(totalsOf(*history, "eth0").allTime, (Amount{400, 50}));
    EXPECT_EQ(totalsOf(*history, "eth0").month, (Amount{300, 40}));

    // A new month starts the month's gauge again; all time goes on.
    wall = utc(2027, 1, 1, 0, 0, 5);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5450, 7060)});
    totals = totalsOf(*history, "eth0");
    EXPECT_EQ(totals.allTime, (Amount{450, 60}));
    EXPECT_EQ(totals.month, (Amount{50, 10}));

    // Ended and started again in the same boot: what passed meanwhile is added on.
    history.reset();
    history = open();
    EXPECT_EQ(totalsOf(*history, "eth0").allTime, (Amount{450, 60}));
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5500, 7070)});
    EXPECT_EQ(totalsOf(*history, "eth0").allTime, (Amount{500, 70}));
}

TEST_F(HistoryTest, TotalsOfAReaderFollowTheWritersBatches)
{
    auto writer = open();
    ASSERT_TRUE(writer->writing());
    cycle(*writer, {adapterRow(Eth0, u"eth0", MacA, 1000, 100)});
    cycle(*writer,
          {adapterRow(Eth0, u"eth0", MacA, 1500, 300), adapterRow(Wlan0, u"wlan0", MacB, 10, 10)});
    ASSERT_TRUE(writer->flush());

    auto reader = open();
    ASSERT_FALSE(reader->writing());
    ASSERT_TRUE(reader->readable()) << reader->message();
    EXPECT_EQ(totalsOf(*reader, "eth0").allTime, (Amount{500, 200}));
    // An adapter without traffic yet has no row on file: the writer shows it at zero, the
    // reader not at all.
    EXPECT_EQ(totalsOf(*writer, "wlan0").allTime, (Amount{}));
    EXPECT_EQ(reader->totals().size(), 1U);

    cycle(*writer, {adapterRow(Eth0, u"eth0", MacA, 2500, 400)});
    // Not written yet: the reader shows the file.
    EXPECT_EQ(totalsOf(*reader, "eth0").allTime, (Amount{500, 200}));
    ASSERT_TRUE(writer->flush());
    EXPECT_EQ(totalsOf(*reader, "eth0").allTime, (Amount{1500, 300}));
}

}  // namespace
}  // namespace brisvale::testing
