// The hardware-only cut of a reading: the rows kept and their counters stay together, in their
// order; a reading without counters cannot tell hardware and stays whole.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "PlatformDouble.h"
#include "TableReading.h"

namespace {

using brisvale::adapters::TableReading;
using brisvale::testing::makeIfRow;

struct Row {
    DWORD index;
    bool hardware;
};

// Each row's counters and speed are made from its index, so that a counter left at another row's
// place shows.
TableReading readingOf(const std::vector<Row>& rows, bool withCounters)
{
    TMIBIfArray table;
    std::vector<TIfCounters> wide;
    for (const Row& row : rows) {
        table.push_back(makeIfRow(row.index, row.index, row.index, row.index));
        wide.push_back({row.index, 1000ULL * row.index, 2000ULL * row.index,
                        1'000'000ULL * row.index, row.hardware, false});
    }
    if (!withCounters)
        wide.clear();
    return {std::move(table), std::move(wide)};
}

TEST(TableReading, KeepsTheHardwareRowsWithTheirCounters)
{
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<DWORD> kept;
    };
    const Case cases[] = {
        {"mixed", {{1, true}, {2, false}, {3, false}, {4, true}, {5, false}}, {1, 4}},
        {"hardware last", {{7, false}, {8, false}, {9, true}}, {9}},
        {"all hardware", {{1, true}, {2, true}}, {1, 2}},
        {"none", {{1, false}, {2, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableReading reading = readingOf(c.rows, true);
        ASSERT_TRUE(reading.keepHardwareOnly());
        ASSERT_EQ(reading.rows().size(), c.kept.size());
        ASSERT_EQ(reading.wide().size(), c.kept.size());
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            const DWORD index = c.kept[i];
            EXPECT_EQ(reading.rows()[i].dwIndex, index);
            EXPECT_EQ(reading.wide()[i].InterfaceIndex, index);
            EXPECT_EQ(reading.wide()[i].InOctets, 1000ULL * index);
            EXPECT_EQ(reading.wide()[i].OutOctets, 2000ULL * index);
            EXPECT_EQ(reading.linkSpeed(i), 1'000'000ULL * index);
        }
    }
}

TEST(TableReading, WithoutCountersItCannotTellAndStaysWhole)
{
    TableReading reading = readingOf({{1, true}, {2, false}, {3, true}}, false);
    EXPECT_FALSE(reading.keepHardwareOnly());
    ASSERT_EQ(reading.rows().size(), 3u);
    EXPECT_EQ(reading.rows()[1].dwIndex, 2u);
    EXPECT_TRUE(reading.wide().empty());
}

}  // namespace
