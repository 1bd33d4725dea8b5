/*
 * Tests the snapshot functions GetIfTableArray, GetIfTable2Array and GetIPAddrTableArray against
 * the platform double, and the MacAddrToStr and IPAddrToStr texts. The double records each call
 * (whether a buffer came, the size passed in, the order flag) and can be scripted with answers: a
 * status, a size written back, rows, and a row count claimed. The tests check that rows are copied
 * byte for byte, that the size is asked for first and then used, and that every failing snapshot
 * answers false and leaves the caller's array as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "IPHelper.h"
#include "PlatformDouble.h"

namespace {

using namespace brisvale::testing;

class SnapshotTest : public ::testing::Test {
protected:
    // Reset both before and after each test, so that rows, scripts or hooks left by one test never
    // reach the next.
    void SetUp() override { resetPlatform(); }
    void TearDown() override { resetPlatform(); }
};

MIB_IFROW richRow(DWORD index)
{
    // Counters and address bytes depend on the index: for index 7 the address is 0x70 to 0x75. A
    // row swapped with another, or copied only in part, therefore shows in a byte compare.
    MIB_IFROW row = makeIfRow(index, 1000 * index, 2000 * index, 100000000);
    setDescription(row, "Test adapter");
    row.dwPhysAddrLen = 6;
    for (int i = 0; i < 6; ++i)
        row.bPhysAddr[i] = static_cast<UCHAR>(index * 16 + i);
    row.wszName[0] = u'e';
    return row;
}

bool sameBytes(const MIB_IFROW& a, const MIB_IFROW& b)
{
    // Compares the whole structure, padding included, since rows are copied whole.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(SnapshotTest, CopiesEveryRowWholeInPlatformOrderAndReplacesOldContents)
{
    // The indexes are out of order, and the array starts with five other rows: the snapshot must
    // keep the platform's order, replace the old rows and shrink the array to three.
    ifTable().rows = {richRow(7), richRow(2), richRow(5)};
    TMIBIfArray array(5, makeIfRow(99));

    EXPECT_TRUE(GetIfTableArray(array));

    ASSERT_EQ(array.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(sameBytes(array[i], ifTable().rows[i])) << "row " << i;

    const auto& calls = ifTable().calls;
    // The first call has no buffer and a size of 0, to learn the size. The second gets a buffer of
    // exactly that size. Both pass order 0.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].hadBuffer);
    EXPECT_EQ(calls[0].sizeIn, 0u);
    EXPECT_EQ(calls[0].order, 0);
    EXPECT_TRUE(calls[1].hadBuffer);
    EXPECT_EQ(calls[1].sizeIn, IfTableDouble::sizeFor(3));
    EXPECT_EQ(calls[1].order, 0);
}

// A 64-bit row with every field set to a value of its own, so that a field lost or moved shows.
MIB_IF_ROW2 richRow2(NET_IFINDEX index)
{
    MIB_IF_ROW2 row{};
    auto* bytes = reinterpret_cast<unsigned char*>(&row);
    for (std::size_t i = 0; i < sizeof row; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + index);
    row.InterfaceIndex = index;
    row.InterfaceLuid.Value = 0x0006'0000'0000'0000u | (ULONG64{index} << 24);
    setText(row.Alias, "eth-wide");
    setText(row.Description, "Wide adapter");
    row.ReceiveLinkSpeed = 100'000'000'000u;
    row.TransmitLinkSpeed = 25'000'000'000u;
    // Times 7 this is well past 2^32, so a counter cut to 32 bits would fail the check below.
    row.InOctets = 0x1'2345'6789u * index;  // past 2^32
    row.OutOctets = 0xFFFF'FFFF'FFFF'FFF0u;
    return row;
}

// The row's bytes, padding included: a snapshot copies rows whole.
std::vector<unsigned char> bytesOf(const MIB_IF_ROW2& row)
{
    const auto* first = reinterpret_cast<const unsigned char*>(&row);
    return {first, first + sizeof row};
}

TEST_F(SnapshotTest, WideTableCopiesEveryRowWholeAndReleasesThePlatformsTable)
{
    ifTable2().rows = {richRow2(7), richRow2(2), richRow2(5)};
    TMIBIf2Array array(5, richRow2(99));

    EXPECT_TRUE(GetIfTable2Array(array));

    ASSERT_EQ(array.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bytesOf(array[i]), bytesOf(ifTable2().rows[i])) << "row " << i;
    EXPECT_EQ(array[0].InOctets, 0x1'2345'6789u * 7);
    EXPECT_EQ(array[2].ReceiveLinkSpeed, 100'000'000'000u);
    EXPECT_EQ(ifTable2().tableCalls, 1u);
    // Zero tables still out means every table the platform handed out was released.
    EXPECT_EQ(ifTable2().tablesOut, 0u) << "the platform's table was not released";
}

TEST_F(SnapshotTest, WideTableThatCannotBeReadOrIsEmptyLeavesTheArrayAsItWas)
{
    const TMIBIf2Array before(2, richRow2(4));
    TMIBIf2Array array = before;
    // Two scripted failures, then the live table with no rows, which also counts as a failure:
    // three calls, three answers of false.
    ifTable2().tableScript = {ERROR_NOT_ENOUGH_MEMORY, ERROR_GEN_FAILURE};
    EXPECT_FALSE(GetIfTable2Array(array));
    EXPECT_FALSE(GetIfTable2Array(array));
    // The script is spent: the live table, which has no rows.
    EXPECT_FALSE(GetIfTable2Array(array));
    ASSERT_EQ(array.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(bytesOf(array[i]), bytesOf(before[i])) << "row " << i;
    EXPECT_EQ(ifTable2().tableCalls, 3u);
    EXPECT_EQ(ifTable2().tablesOut, 0u);
}

TEST_F(SnapshotTest, AddressSnapshotAsksForSortedRowsAndKeepsTheirOrder)
{
    addrTable().rows = {makeAddrRow(3, 10, 0, 0, 5), makeAddrRow(1, 127, 0, 0, 1),
                        makeAddrRow(2, 192, 168, 1, 20)};
    TMibIPAddrArray array;

    GetIPAddrTableArray(array);

    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0].dwIndex, 3u);
    EXPECT_EQ(array[1].dwIndex, 1u);
    EXPECT_EQ(array[2].dwIndex, 2u);
    ASSERT_EQ(addrTable().calls.size(), 2u);
    // The order flag is -1 on both calls, yet the rows stay as the platform gave them (3, 1, 2)
    // and are not sorted by index.
    EXPECT_EQ(addrTable().calls[0].order, -1);
    EXPECT_EQ(addrTable().calls[1].order, -1);
}

// Every way a snapshot can fail says so and leaves the caller's array as it was.
struct FailureCase {
    const char* name;
    std::vector<ScriptedAnswer<MIB_IFROW>> script;
    std::size_t expectedCalls;
};

class SnapshotFailureTest : public SnapshotTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SnapshotFailureTest, AnswersNoSnapshotLeavesTheArrayAsItWasAndMakesNoFurtherCall)
{
    for (const auto& answer : GetParam().script)
        ifTable().script.push_back(answer);
    // Any call past those expected would see this row, and would show in the call count.
    ifTable().rows = {richRow(1)};  // what a further, unscripted call would see
    TMIBIfArray array = {makeIfRow(41), makeIfRow(42)};

    EXPECT_FALSE(GetIfTableArray(array)) << "no snapshot taken";

    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0].dwIndex, 41u);
    EXPECT_EQ(array[1].dwIndex, 42u);
    EXPECT_EQ(ifTable().calls.size(), GetParam().expectedCalls);
}

const ULONG oneRow = IfTableDouble::sizeFor(1);

// A first answer of NO_ERROR without a buffer, any other first failure, and a failing second call
// all stop the snapshot. So do a size that grew again, a table of no rows, and a size of 2 bytes
// that cannot even hold the row count.
INSTANTIATE_TEST_SUITE_P(
    Snapshot, SnapshotFailureTest,
    ::testing::Values(
        FailureCase{"FirstCallAnswersNoError", {{NO_ERROR, 0, std::nullopt, std::nullopt}}, 1},
        FailureCase{
            "FirstCallFails", {{ERROR_NOT_SUPPORTED, oneRow, std::nullopt, std::nullopt}}, 1},
        FailureCase{"SecondCallFails",
                    {{ERROR_INSUFFICIENT_BUFFER, oneRow, std::nullopt, std::nullopt},
                     {ERROR_GEN_FAILURE, std::nullopt, std::nullopt, std::nullopt}},
                    2},
        FailureCase{
            "TableGrewBetweenTheCalls",
            {{ERROR_INSUFFICIENT_BUFFER, oneRow, std::nullopt, std::nullopt},
             {ERROR_INSUFFICIENT_BUFFER, IfTableDouble::sizeFor(2), std::nullopt, std::nullopt}},
            2},
        FailureCase{
            "TableWithoutRows",
            {{ERROR_INSUFFICIENT_BUFFER, IfTableDouble::sizeFor(0), std::nullopt, std::nullopt},
             {NO_ERROR, std::nullopt, std::vector<MIB_IFROW>{}, std::nullopt}},
            2},
        FailureCase{"SizeTooSmallForTheCount",
                    {{ERROR_INSUFFICIENT_BUFFER, 2, std::nullopt, std::nullopt},
                     {NO_ERROR, std::nullopt, std::nullopt, std::nullopt}},
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SnapshotTest, SecondCallGetsABufferOfExactlyTheSizeWrittenBack)
{
    // Three bytes past two rows: the second call must get the size exactly as written back, not
    // rounded to whole rows.
    const ULONG odd = IfTableDouble::sizeFor(2) + 3;
    ifTable().script.push_back({ERROR_INSUFFICIENT_BUFFER, odd, std::nullopt, std::nullopt});
    ifTable().script.push_back(
        {NO_ERROR, std::nullopt, std::vector{richRow(1), richRow(2)}, std::nullopt});
    TMIBIfArray array;

    EXPECT_TRUE(GetIfTableArray(array));

    ASSERT_EQ(ifTable().calls.size(), 2u);
    EXPECT_EQ(ifTable().calls[1].sizeIn, odd);
    EXPECT_EQ(array.size(), 2u);
}

TEST_F(SnapshotTest, CountThatClaimsMoreRowsThanTheBufferHoldsIsCutToTheRowsThatFit)
{
    ifTable().script.push_back(
        {ERROR_INSUFFICIENT_BUFFER, IfTableDouble::sizeFor(2), std::nullopt, std::nullopt});
    // The count claims 0xFFFFFFFF rows, but the buffer was sized for two, so only those two come
    // out.
    ifTable().script.push_back(
        {NO_ERROR, std::nullopt, std::vector{richRow(1), richRow(2)}, 0xFFFFFFFFu});
    TMIBIfArray array;

    EXPECT_TRUE(GetIfTableArray(array));

    ASSERT_EQ(array.size(), 2u);
    EXPECT_TRUE(sameBytes(array[1], richRow(2)));
}

TEST_F(SnapshotTest, GrowingTableIsSeenWholeByTheNextSnapshot)
{
    ifTable().rows = {richRow(1)};
    // A row is added just before the second call, so the first snapshot finds its buffer too
    // small. It fails and leaves the empty array empty. The next snapshot takes two more calls,
    // four in all.
    ifTable().beforeCall = [](std::size_t callsBefore) {
        if (callsBefore == 1)
            ifTable().rows.push_back(richRow(2));
    };
    TMIBIfArray array;

    EXPECT_FALSE(GetIfTableArray(array));
    EXPECT_TRUE(array.empty());

    EXPECT_TRUE(GetIfTableArray(array));
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(ifTable().calls.size(), 4u);
}

// The block a snapshot is read into is kept from one snapshot to the next; what an earlier,
// larger table left in it must never come out as rows of a later, smaller one.
TEST_F(SnapshotTest, SmallerTableAfterALargerOneGivesOnlyItsOwnRows)
{
    ifTable().rows = {richRow(1), richRow(2), richRow(3), richRow(4)};
    TMIBIfArray array;
    ASSERT_TRUE(GetIfTableArray(array));
    ASSERT_EQ(array.size(), 4u);

    ifTable().script.push_back(
        {ERROR_INSUFFICIENT_BUFFER, IfTableDouble::sizeFor(2), std::nullopt, std::nullopt});
    // The count claims four rows, as the earlier table had, but only two are written into the
    // reused block. The size of 2 rows is what bounds the result.
    ifTable().script.push_back({NO_ERROR, std::nullopt, std::vector{richRow(8), richRow(9)}, 4u});

    EXPECT_TRUE(GetIfTableArray(array));

    ASSERT_EQ(ifTable().calls.size(), 4u);
    EXPECT_EQ(ifTable().calls[3].sizeIn, IfTableDouble::sizeFor(2));
    ASSERT_EQ(array.size(), 2u);
    EXPECT_TRUE(sameBytes(array[0], richRow(8)));
    EXPECT_TRUE(sameBytes(array[1], richRow(9)));
}

struct MacCase {
    std::vector<UCHAR> bytes;
    DWORD length;
    const char* text;
};

class MacAddrToStrTest : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacAddrToStrTest, WritesUpperCaseHexGroups)
{
    // Zeroed past the given bytes, so a length longer than the case's bytes reads zeros.
    UCHAR bytes[MAXLEN_PHYSADDR] = {};
    std::copy(GetParam().bytes.begin(), GetParam().bytes.end(), bytes);
    EXPECT_EQ(MacAddrToStr(bytes, GetParam().length), GetParam().text);
}

// A length of 0 gives six groups of zeros, whatever the bytes. A length past the row's 8 bytes is
// cut to 8.
INSTANTIATE_TEST_SUITE_P(
    Texts, MacAddrToStrTest,
    ::testing::Values(MacCase{{0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01}, 6, "02-0A-BC-3D-EF-01"},
                      MacCase{{0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01}, 3, "02-0A-BC"},
                      MacCase{{0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01}, 1, "02"},
                      MacCase{{0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02}, 0, "00-00-00-00-00-00"},
                      MacCase{{0, 1, 2, 3, 4, 5, 6, 0xFF}, 8, "00-01-02-03-04-05-06-FF"},
                      // A length beyond the 8 bytes of the row reads no further than they go.
                      MacCase{{0, 1, 2, 3, 4, 5, 6, 0xFF}, 9, "00-01-02-03-04-05-06-FF"},
                      MacCase{{0, 1, 2, 3, 4, 5, 6, 0xFF}, 0xFFFFFFFF, "00-01-02-03-04-05-06-FF"}));

struct AddrCase {
    BYTE octets[4];
    const char* text;
};

class IPAddrToStrTest : public ::testing::TestWithParam<AddrCase> {};

TEST_P(IPAddrToStrTest, RightAlignsEachOctetInThreeCharacters)
{
    const auto& o = GetParam().octets;
    const MIB_IPADDRROW row = makeAddrRow(1, o[0], o[1], o[2], o[3]);
    const std::string text = IPAddrToStr(row.dwAddr);
    EXPECT_EQ(text, GetParam().text);
    // Each octet is right-aligned in three characters, so every address is 15 characters long.
    EXPECT_EQ(text.size(), 15u);
}

INSTANTIATE_TEST_SUITE_P(Texts, IPAddrToStrTest,
                         ::testing::Values(AddrCase{{10, 0, 0, 5}, " 10.  0.  0.  5"},
                                           AddrCase{{192, 168, 1, 20}, "192.168.  1. 20"},
                                           AddrCase{{127, 0, 0, 1}, "127.  0.  0.  1"},
                                           AddrCase{{0, 0, 0, 0}, "  0.  0.  0.  0"},
                                           AddrCase{{255, 255, 255, 255}, "255.255.255.255"}));

}  // namespace
