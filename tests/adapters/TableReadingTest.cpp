// The hardware-only cut of a reading: the rows kept and their counters stay together, in their
// order; a reading without counters cannot tell hardware and stays whole. A reading keeps only
// adapters: filter layers' rows go, and where the table lists them (Windows) a reading without
// counters tells nothing.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "PlatformDouble.h"
#include "TableReading.h"

namespace {

using brisvale::adapters::TableReading;
using brisvale::testing::ifTable;
using brisvale::testing::ifTable2;
using brisvale::testing::makeIfRow;
using brisvale::testing::makeIfRow2;
using brisvale::testing::setKind;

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

class TableReadingRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        brisvale::testing::resetPlatform();
        // A card (1), two filter layers stacked on it (2, 3), a virtual adapter (4) and a filter
        // layer over that (5), as Windows lists them.
        struct Scripted {
            DWORD index;
            bool hardware;
            bool filter;
        };
        for (const Scripted s :
             {Scripted{1, true, false}, Scripted{2, true, true}, Scripted{3, true, true},
              Scripted{4, false, false}, Scripted{5, false, true}}) {
            ifTable().rows.push_back(makeIfRow(s.index, 100 * s.index, 100 * s.index));
            MIB_IF_ROW2 wide = makeIfRow2(s.index, 1000ULL * s.index, 2000ULL * s.index);
            setKind(wide, s.hardware, s.filter);
            ifTable2().rows.push_back(wide);
        }
    }
    void TearDown() override { brisvale::testing::resetPlatform(); }

    static std::vector<DWORD> indexesOf(const TableReading& reading)
    {
        std::vector<DWORD> indexes;
        for (const MIB_IFROW& row : reading.rows())
            indexes.push_back(row.dwIndex);
        return indexes;
    }
};

TEST_F(TableReadingRead, KeepsOnlyAdaptersWithTheirCounters)
{
    for (const bool listsFilters : {false, true}) {
        SCOPED_TRACE(listsFilters ? "Windows' table" : "Linux' table");
        ifTable2().listsFilterInterfaces = listsFilters;
        TableReading reading;
        ASSERT_TRUE(reading.read());
        EXPECT_EQ(indexesOf(reading), (std::vector<DWORD>{1, 4}));
        ASSERT_EQ(reading.wide().size(), 2u);
        EXPECT_EQ(reading.wide()[1].InterfaceIndex, 4u);
        EXPECT_EQ(reading.wide()[1].InOctets, 4000u);
        ASSERT_TRUE(reading.keepHardwareOnly());
        EXPECT_EQ(indexesOf(reading), (std::vector<DWORD>{1}));
    }
}

// Without counters the rows cannot be told from filter layers where the table lists those: the
// reading tells nothing. Where it does not, the rows stay whole with their 32-bit counters.
TEST_F(TableReadingRead, WithoutCountersATableWithFilterLayersTellsNothing)
{
    for (const DWORD failure : {ERROR_GEN_FAILURE, ERROR_INVALID_DATA}) {
        SCOPED_TRACE(failure);
        ifTable2().listsFilterInterfaces = true;
        ifTable2().countersScript.push_back(failure);
        TableReading reading;
        EXPECT_FALSE(reading.read());
        EXPECT_TRUE(reading.rows().empty());

        ifTable2().listsFilterInterfaces = false;
        ifTable2().countersScript.push_back(failure);
        ASSERT_TRUE(reading.read());
        EXPECT_EQ(indexesOf(reading), (std::vector<DWORD>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(reading.wide().empty());
    }
}

}  // namespace
