/*
 * Tests the per-interface traffic record TTraffic against a scripted platform double and a local
 * clock that the fixture pins to now_. Each test builds records from interface rows and address
 * tables, then drives them through NewValues (one second per call) or NewCycle (a reading covering
 * a given number of seconds, optionally with 64-bit counters) and checks the derived rates, peaks,
 * averages, totals and active time. Parameterised suites cover description trimming, 32-bit
 * counter wrap, totals past 32 bits, multi-second gaps, freeze/unfreeze/disconnect transitions and
 * the hours:minutes:seconds text. SetUp resets the platform before swapping the clock, and
 * TearDown restores both, so no test leaks scripted state into the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "PlatformDouble.h"
#include "TrafficUnit.h"

namespace {

using namespace brisvale::testing;
using namespace std::chrono;

// Interface index shared by the rows the tests build; address rows under any other index must not
// be picked up, as the not-found test relies on.
constexpr DWORD Index = 7;

// A record over the scripted platform, with the clock set to a known moment.
class TrafficTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetPlatform();
        // SetLocalClock hands back the previous source, kept so TearDown can put it back; the
        // lambda reads now_ on every call, so a test that advances now_ moves the record's clock
        // too.
        saved_ = SetLocalClock([this] { return now_; });
    }
    void TearDown() override
    {
        SetLocalClock(saved_);
        resetPlatform();
    }

    // Builds a record whose first readings are in and out, so later samples are measured from
    // them; no created event is passed.
    std::unique_ptr<TTraffic> make(DWORD in = 0, DWORD out = 0, DWORD speed = 100000000)
    {
        return std::make_unique<TTraffic>(makeIfRow(Index, in, out, speed), nullptr);
    }

    // Fixed moment compared against StartedAt; the millisecond part shows the start time is taken
    // as is, not rounded to seconds.
    TDateTime now_ = local_days{2026y / 12 / 11} + 9h + 30min + 15s + 250ms;

private:
    LocalClockSource saved_;
};

TEST_F(TrafficTest, NewRecordIsConnectedRunningAndZeroed)
{
    MIB_IFROW row = makeIfRow(Index, 500, 600, 1000000000);
    row.dwPhysAddrLen = 6;
    const UCHAR mac[] = {0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01};
    std::copy(std::begin(mac), std::end(mac), row.bPhysAddr);
    setDescription(row, "  Virtio network device \t");
    // The row for index 3 comes first and must be skipped; of the two rows for Index, the earlier
    // in table order wins.
    addrTable().rows = {makeAddrRow(3, 10, 0, 0, 9), makeAddrRow(Index, 10, 0, 0, 5),
                        makeAddrRow(Index, 192, 168, 1, 20)};

    TTraffic t(row, nullptr);

    EXPECT_EQ(t.GetStatus(), "Connected, Running");
    EXPECT_EQ(t.GetActiveTime(), "00:00:00");
    EXPECT_EQ(t.InterfaceIndex, Index);
    EXPECT_EQ(t.IPAddress, " 10.  0.  0.  5");  // the first of its two, in table order
    EXPECT_EQ(t.MACAddress, "02-0A-BC-3D-EF-01");
    EXPECT_EQ(t.Description, "Virtio network device");
    EXPECT_EQ(t.Speed, 1000000000u);
    EXPECT_EQ(t.StartedAt, now_);
    EXPECT_EQ(t.LastInOctets, 500u);
    EXPECT_EQ(t.LastOutOctets, 600u);
    // Every rate, total, peak, count and average starts at zero even though the row already
    // carries 500 and 600 octets, which only set the baseline.
    const std::initializer_list<std::uint64_t> figures = {
        t.InPerSec, t.TotalIn,    t.PeakInSec,  t.InSamples, t.AvgInSec,     t.OutPerSec,
        t.TotalOut, t.PeakOutSec, t.OutSamples, t.AvgOutSec, t.SecondsActive};
    for (std::uint64_t v : figures)
        EXPECT_EQ(v, 0u);
    EXPECT_FALSE(t.Found);
    EXPECT_FALSE(t.OnFreeze);
    EXPECT_FALSE(t.OnUnFreeze);
}

TEST_F(TrafficTest, CreatedEventSeesEveryFieldSetButFoundAndTheEvents)
{
    addrTable().rows = {makeAddrRow(Index, 127, 0, 0, 1)};
    std::vector<std::string> seen;
    // The created event fires from inside the constructor, so it can only see what was set before
    // it; the flags and event handlers are expected to be still unset at that point.
    const TTrafficEvent created = [&](TTraffic* t) {
        seen.push_back(t->IPAddress + "|" + t->GetStatus() + "|" + std::to_string(t->Speed) + "|" +
                       std::to_string(t->LastInOctets) + "|" +
                       (t->Found || t->OnFreeze || t->OnUnFreeze ? "set" : "unset"));
        EXPECT_EQ(t->StartedAt, now_);
    };

    TTraffic t(makeIfRow(Index, 42, 0, 1000), created);

    ASSERT_EQ(seen.size(), 1u);
    // Each octet is right-aligned to three characters, so 127 takes no leading blank while 0
    // becomes two blanks and a zero.
    EXPECT_EQ(seen[0], "127.  0.  0.  1|Connected, Running|1000|42|unset");
}

TEST_F(TrafficTest, AddressLookupFallsBackToNotFound)
{
    addrTable().rows = {makeAddrRow(Index + 1, 10, 0, 0, 5)};
    EXPECT_EQ(make()->IPAddress, "!not_found!");

    addrTable().rows = {makeAddrRow(Index, 10, 0, 0, 5)};
    // Even with a matching row present, a failing table call must leave the address at the
    // fallback text.
    addrTable().script.push_back({ERROR_GEN_FAILURE, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(make()->IPAddress, "!not_found!");
    EXPECT_EQ(addrTable().calls.size(), 3u);  // a whole snapshot, then a failed size call
}

struct DescriptionCase {
    const char* name;
    // Only these bytes are copied; the rest of bDescr keeps whatever makeIfRow left there.
    std::string bytes;  // what bDescr holds
    DWORD length;  // what dwDescrLen claims
    std::string text;
};

class DescriptionTest : public TrafficTest,
                        public ::testing::WithParamInterface<DescriptionCase> {};

// The last counted byte is dropped as the terminating zero whatever it holds, so length 4 over
// "abcdef" gives "abc" and length 1 gives nothing; blanks and control characters are then trimmed
// from both ends.
TEST_P(DescriptionTest, TakesTheCountedBytesWithoutBlanksOrTheZero)
{
    MIB_IFROW row = makeIfRow(Index);
    std::copy(GetParam().bytes.begin(), GetParam().bytes.end(), row.bDescr);
    row.dwDescrLen = GetParam().length;
    EXPECT_EQ(TTraffic(row, nullptr).Description, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, DescriptionTest,
    ::testing::Values(DescriptionCase{"Plain", std::string("eth0 card\0", 10), 10, "eth0 card"},
                      DescriptionCase{"BlanksAndControls",
                                      // 20 bytes on purpose: the count takes in the
                                      // literal's own terminating zero too.
                                      // NOLINTNEXTLINE(bugprone-string-constructor)
                                      std::string("\t  Intel(R) PRO \r\n\0", 20), 20,
                                      "Intel(R) PRO"},
                      DescriptionCase{"LengthZero", "ignored", 0, ""},
                      DescriptionCase{"LengthOne", "ignored", 1, ""},
                      DescriptionCase{"OnlyBlanks", std::string("    \0", 5), 5, ""},
                      DescriptionCase{"LengthShorterThanText", "abcdef", 4, "abc"},
                      // A length beyond the array reads no further than its 256 bytes.
                      DescriptionCase{"LengthBeyondTheArray", std::string(256, 'x'), 100000,
                                      std::string(256, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// Traced: the in deltas are 100, 0 and 200, so the last rate is 200, the total 300, and the zero
// second is left out of the count, giving an average of 300 / 2 = 150; the out deltas are 10, 20
// and 0, giving a total of 30 and an average of 15. Each call adds one active second, and the
// third argument replaces Speed.
TEST_F(TrafficTest, SamplesGiveLastPeakAverageAndTotal)
{
    auto t = make(0, 0);
    t->NewValues(100, 10, 1);
    t->NewValues(100, 30, 2);
    t->NewValues(300, 30, 3);

    EXPECT_EQ(t->InPerSec, 200u);
    EXPECT_EQ(t->TotalIn, 300u);
    EXPECT_EQ(t->InSamples, 2u);
    EXPECT_EQ(t->PeakInSec, 200u);
    EXPECT_EQ(t->AvgInSec, 150u);
    EXPECT_EQ(t->OutPerSec, 0u);
    EXPECT_EQ(t->TotalOut, 30u);
    EXPECT_EQ(t->OutSamples, 2u);
    EXPECT_EQ(t->PeakOutSec, 20u);
    EXPECT_EQ(t->AvgOutSec, 15u);
    EXPECT_EQ(t->SecondsActive, 3u);
    EXPECT_EQ(t->Speed, 3u);
}

// The deltas 1 and 2 total 3 over two samples, and integer division gives 1.
TEST_F(TrafficTest, AverageDropsTheRemainder)
{
    auto t = make(0, 0);
    t->NewValues(1, 0, 0);
    t->NewValues(3, 0, 0);
    EXPECT_EQ(t->AvgInSec, 1u);
}

struct WrapCase {
    const char* name;
    DWORD last;
    DWORD reading;
    DWORD perSec;
};

class CounterWrapTest : public TrafficTest, public ::testing::WithParamInterface<WrapCase> {};

// Traced: 0xFFFFFFFF - 99 to 50 gives 100 + 50 = 150; 1000 back to 800 is read as a forward step
// of 2^32 - 200; an unchanged reading gives 0, so it adds nothing to the peak or the total.
TEST_P(CounterWrapTest, DifferenceIsTakenModulo2To32InBothDirections)
{
    auto t = make(GetParam().last, GetParam().last);
    t->NewValues(GetParam().reading, GetParam().reading, 0);
    EXPECT_EQ(t->InPerSec, GetParam().perSec);
    EXPECT_EQ(t->OutPerSec, GetParam().perSec);
    EXPECT_EQ(t->PeakInSec, GetParam().perSec);
    EXPECT_EQ(t->PeakOutSec, GetParam().perSec);
    EXPECT_EQ(t->TotalIn, GetParam().perSec);
}

INSTANTIATE_TEST_SUITE_P(Wraps, CounterWrapTest,
                         ::testing::Values(WrapCase{"PassesTheTop", 0xFFFFFFFFu - 99, 50, 150},
                                           WrapCase{"SetBack", 1000, 800, 0xFFFFFFFFu - 199},
                                           WrapCase{"Unchanged", 0xFFFFFFFFu, 0xFFFFFFFFu, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Samples of up to 2^32 - 1 bytes each: the totals add up past 2^32 and 2^40 without wrapping,
// and the averages are taken from those whole totals.
struct LongRunCase {
    const char* name;
    // Zero-byte entries stand for idle seconds, which the expected count and average leave out.
    std::vector<std::pair<DWORD, int>> samples;  // bytes per sample, number of such samples
    std::uint64_t total;
    DWORD counted;
    DWORD average;
};

class LongRunTest : public TrafficTest, public ::testing::WithParamInterface<LongRunCase> {};

TEST_P(LongRunTest, TotalsGoOnPast32BitsAndTheAverageFollowsThem)
{
    const DWORD start = 0xFFFFFF00u;  // the counters wrap on the first sample already
    auto t = make(start, start);
    DWORD reading = start;
    for (const auto& [bytes, count] : GetParam().samples)
        for (int i = 0; i < count; ++i) {
            // The DWORD wraps as the interface counter would, so each delta equals bytes, even
            // across the top.
            reading += bytes;
            t->NewValues(reading, reading, 0);
        }

    EXPECT_EQ(t->TotalIn, GetParam().total);
    EXPECT_EQ(t->TotalOut, GetParam().total);
    EXPECT_EQ(t->InSamples, GetParam().counted);
    EXPECT_EQ(t->AvgInSec, GetParam().average);
    EXPECT_EQ(t->AvgOutSec, GetParam().average);
    // The rate is only the last sample's delta, unlike the total, which keeps every sample.
    EXPECT_EQ(t->InPerSec, GetParam().samples.back().first);

    // After clearing, the next sample alone makes up the total and the average, so the average is
    // rebuilt from the cleared totals, not blended with the earlier ones.
    t->ClearCounters();
    EXPECT_EQ(t->TotalIn, 0u);
    EXPECT_EQ(t->TotalOut, 0u);
    t->NewValues(reading + 5, reading + 5, 0);
    EXPECT_EQ(t->TotalIn, 5u);
    EXPECT_EQ(t->AvgInSec, 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Totals, LongRunTest,
    ::testing::Values(
        LongRunCase{"Past2To32", {{0xFFFFFFF0u, 1}, {0x20u, 1}}, 0x1'0000'0010u, 2, 0x8000'0008u},
        // A sample without traffic counts in neither the total nor the average.
        LongRunCase{
            "Past2To40", {{0xFFFFFFFFu, 257}, {0, 3}, {1, 1}}, 0x100'FFFF'FF00u, 258, 4278320134u},
        LongRunCase{"LargeAndSmallSamples",
                    {{0xFFFFFFFFu, 1}, {1, 1}, {0xFFFFFFFFu, 1}, {1, 1}},
                    0x2'0000'0000u,
                    4,
                    0x8000'0000u}),
    [](const auto& info) { return std::string(info.param.name); });

// A poll cycle that comes `seconds` after the last one. A second of 1000 bytes in and out comes
// first, so that peaks, averages and counts have something to keep or to lose; then the cycle
// under test, in which `amount` bytes came in and nothing went out. The 32-bit counters start
// close to their top, so that an amount of a few GB passes it.
struct GapCase {
    const char* name;
    std::uint64_t seconds;
    bool wide;  // whether the readings carry the 64-bit counters
    std::uint64_t amount;
    // The rate of the last second the gap was split into, which can be 0 when bytes ran out before
    // the seconds did.
    DWORD perSec;
    std::uint64_t total;
    // Samples with traffic, including the opening second of 1000 bytes.
    DWORD counted;
    DWORD peak;
    DWORD average;
    DWORD secondsActive;
};

class GapTest : public TrafficTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(GapTest, AGapIsThatManyEqualSamples)
{
    const GapCase& test = GetParam();
    constexpr DWORD Start = 0xFFFFFF00u;
    // Its low 32 bits equal Start, so the 32-bit and 64-bit readings agree before any traffic.
    constexpr std::uint64_t WideStart = 0x7'FFFF'FF00u;
    TIfCounters counters{Index, WideStart, WideStart, 0};
    // Without the 64-bit counters NewCycle gets nullptr and can only use the 32-bit difference.
    const auto read = [&]() -> const TIfCounters* { return test.wide ? &counters : nullptr; };
    auto t = make(Start, Start);
    // Seeds the 64-bit baseline, which make() does not set, so the first cycle measures from Start
    // like the 32-bit readings do.
    t->LastWideOctets = brisvale::traffic::wideOctetsOf(read());

    counters.InOctets += 1000;
    counters.OutOctets += 1000;
    // One second of 1000 bytes at speed 5, which sets the opening peak, count and average.
    t->NewCycle(Start + 1000, Start + 1000, 5, 1, read());
    counters.InOctets += test.amount;
    // Truncating to DWORD reproduces what the 32-bit counters would show after the same traffic.
    const auto in32 = static_cast<DWORD>(counters.InOctets);
    const auto out32 = static_cast<DWORD>(counters.OutOctets);
    t->NewCycle(in32, out32, 6, test.seconds, read());

    EXPECT_EQ(t->InPerSec, test.perSec);
    EXPECT_EQ(t->TotalIn, test.total);
    EXPECT_EQ(t->InSamples, test.counted);
    EXPECT_EQ(t->PeakInSec, test.peak);
    EXPECT_EQ(t->AvgInSec, test.average);
    EXPECT_EQ(t->SecondsActive, test.secondsActive);
    EXPECT_EQ(t->Speed, 6u);
    // Nothing went out: the second of 1000 bytes stays the only one that carried anything.
    EXPECT_EQ(t->OutPerSec, 0u);
    EXPECT_EQ(t->TotalOut, 1000u);
    EXPECT_EQ(t->OutSamples, 1u);
    EXPECT_EQ(t->PeakOutSec, 1000u);
    EXPECT_EQ(t->AvgOutSec, 1000u);

    // Up to two seconds, a cycle is one sample, as it always was.
    if (test.seconds <= brisvale::traffic::LongestCycle) {
        // The twin gets the same 32-bit readings through NewValues, and the gap record must match
        // it field by field.
        auto twin = make(Start, Start);
        twin->NewValues(Start + 1000, Start + 1000, 5);
        twin->NewValues(in32, out32, 6);
        EXPECT_EQ(t->InPerSec, twin->InPerSec);
        EXPECT_EQ(t->TotalIn, twin->TotalIn);
        EXPECT_EQ(t->InSamples, twin->InSamples);
        EXPECT_EQ(t->PeakInSec, twin->PeakInSec);
        EXPECT_EQ(t->AvgInSec, twin->AvgInSec);
        EXPECT_EQ(t->SecondsActive, twin->SecondsActive);
    }

    // The next second measures from the gap's readings.
    counters.InOctets += 7;
    // A rate of 7 shows the baseline moved to the gap's readings, not to some point inside the
    // split.
    t->NewCycle(in32 + 7, out32, 6, 1, read());
    EXPECT_EQ(t->InPerSec, 7u);
    EXPECT_EQ(t->TotalIn, test.total + 7);
    EXPECT_EQ(t->SecondsActive, test.secondsActive + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, GapTest,
    ::testing::Values(
        GapCase{"OneSecond", 1, true, 5000, 5000, 6000, 2, 5000, 3000, 2},
        GapCase{"TwoSecondsAreOneSample", 2, true, 5000, 5000, 6000, 2, 5000, 3000, 2},
        GapCase{"TwoSecondsWithout64Bit", 2, false, 5000, 5000, 6000, 2, 5000, 3000, 2},
        GapCase{"ThreeSeconds", 3, true, 9000, 3000, 10000, 4, 3000, 2500, 4},
        GapCase{"ThreeSecondsWithout64Bit", 3, false, 9000, 3000, 10000, 4, 3000, 2500, 4},
        GapCase{"AnHour", 3600, true, 7200000, 2000, 7201000, 3601, 2000, 1999, 3601},
        GapCase{"AnHourWithout64Bit", 3600, false, 7200000, 2000, 7201000, 3601, 2000, 1999, 3601},
        // 7.2 GB: the 32-bit counter passed its top once more than its difference shows.
        GapCase{"AnHourPast32Bits", 3600, true, 7200000000u, 2000000, 7200001000u, 3601, 2000000,
                1999444, 3601},
        GapCase{"AnHourPast32BitsWithout64Bit", 3600, false, 7200000000u, 806953, 2905033704u, 3601,
                806953, 806729, 3601},
        // Fewer bytes than seconds: a byte to a second, the rest of them empty; the peak stays.
        GapCase{"FewBytesOverAnHour", 3600, true, 10, 0, 1010, 11, 1000, 91, 3601},
        GapCase{"AnIdleHour", 3600, true, 0, 0, 1000, 1, 1000, 1000, 3601}),
    [](const auto& info) { return std::string(info.param.name); });

// While frozen, a 3600-second cycle adds only seconds: the 64-bit jump of 2^32 + 500 changes no
// total, and neither the speed nor the baseline moves. After UnFreeze the 64-bit difference from
// 100 to 2^32 + 700 (2^32 + 600) is spread over the 4 seconds, each sample getting a quarter.
TEST_F(TrafficTest, FrozenGapCountsTimeOnlyAndTheNextRunningSampleCarriesAllTraffic)
{
    TIfCounters counters{Index, 100, 100, 0};
    auto t = make(100, 100, 10);
    t->LastWideOctets = brisvale::traffic::wideOctetsOf(&counters);
    t->Freeze();
    counters.InOctets = 0x1'0000'0000u + 600;
    t->NewCycle(600, 100, 99, 3600, &counters);
    EXPECT_EQ(t->SecondsActive, 3600u);
    EXPECT_EQ(t->TotalIn, 0u);
    EXPECT_EQ(t->InSamples, 0u);
    EXPECT_EQ(t->Speed, 10u);
    EXPECT_EQ(t->LastInOctets, 100u);

    // A gap again once running: it measures from the last reading taken while running, in 64 bits.
    t->UnFreeze();
    counters.InOctets += 100;
    t->NewCycle(700, 100, 20, 4, &counters);
    EXPECT_EQ(t->TotalIn, 0x1'0000'0000u + 600);
    EXPECT_EQ(t->InPerSec, (0x1'0000'0000u + 600) / 4);
    EXPECT_EQ(t->InSamples, 4u);
    EXPECT_EQ(t->SecondsActive, 3604u);
}

TEST_F(TrafficTest, FrozenSamplesCountTimeOnlyAndTheNextRunningSampleCarriesAllTraffic)
{
    // Traced: the first sample adds 100 at speed 10; the three frozen samples then add a second
    // each but leave the rate, total, speed and baseline at 100, 100, 10 and 100. The sample after
    // UnFreeze measures 500 - 100 = 400, giving a total of 500 over two samples and an average of
    // 250.
    auto t = make(0, 0, 10);
    t->NewValues(100, 100, 10);
    t->Freeze();
    for (DWORD reading : {200u, 300u, 400u})
        t->NewValues(reading, reading, 99);

    EXPECT_EQ(t->SecondsActive, 4u);
    EXPECT_EQ(t->InPerSec, 100u);
    EXPECT_EQ(t->TotalIn, 100u);
    EXPECT_EQ(t->Speed, 10u);
    EXPECT_EQ(t->LastInOctets, 100u);

    t->UnFreeze();
    t->NewValues(500, 500, 20);
    EXPECT_EQ(t->InPerSec, 400u);
    EXPECT_EQ(t->TotalIn, 500u);
    EXPECT_EQ(t->InSamples, 2u);
    EXPECT_EQ(t->AvgInSec, 250u);
    EXPECT_EQ(t->Speed, 20u);
    EXPECT_EQ(t->SecondsActive, 5u);
}

TEST_F(TrafficTest, ClearRestartsStatisticsButKeepsReadingsAveragesAndSpeed)
{
    // Before the clear, the in deltas of 100 and 200 average 150, and the only out delta, 60,
    // averages 60.
    auto t = make(0, 0, 77);
    t->NewValues(100, 60, 77);
    t->NewValues(300, 60, 77);
    // Moving the clock shows ClearCounters takes a fresh StartedAt from the clock rather than
    // keeping the old one.
    now_ += 5s;
    t->ClearCounters();

    EXPECT_EQ(t->StartedAt, now_);
    EXPECT_EQ(t->GetActiveTime(), "00:00:00");
    const std::initializer_list<std::uint64_t> cleared = {
        t->SecondsActive, t->InSamples, t->OutSamples, t->TotalIn,   t->TotalOut,
        t->InPerSec,      t->OutPerSec, t->PeakInSec,  t->PeakOutSec};
    for (std::uint64_t v : cleared)
        EXPECT_EQ(v, 0u);
    EXPECT_EQ(t->AvgInSec, 150u);
    EXPECT_EQ(t->AvgOutSec, 60u);
    EXPECT_EQ(t->Speed, 77u);
    EXPECT_EQ(t->GetStatus(), "Connected, Running");

    // The out delta is 0, and with no out samples left after the clear the out average drops to 0.
    t->NewValues(310, 60, 77);  // only the traffic since the previous reading
    EXPECT_EQ(t->InPerSec, 10u);
    EXPECT_EQ(t->TotalIn, 10u);
    EXPECT_EQ(t->AvgInSec, 10u);
    EXPECT_EQ(t->AvgOutSec, 0u);
}

TEST_F(TrafficTest, ClearWhileFrozenKeepsAveragesUntilTheRecordRunsAgain)
{
    // Traced: 100 counts; 150 is ignored while frozen; the clear zeroes the seconds, and 170 adds
    // one back without touching the average of 100. After UnFreeze, 200 measures from 100, the
    // last reading taken while running.
    auto t = make(0, 0);
    t->NewValues(100, 0, 0);
    t->Freeze();
    t->NewValues(150, 0, 0);
    t->ClearCounters();
    t->NewValues(170, 0, 0);
    EXPECT_EQ(t->AvgInSec, 100u);
    EXPECT_EQ(t->SecondsActive, 1u);

    t->UnFreeze();
    t->NewValues(200, 0, 0);
    EXPECT_EQ(t->InPerSec, 100u);  // everything since the reading before the freeze
    EXPECT_EQ(t->AvgInSec, 100u);
    EXPECT_EQ(t->InSamples, 1u);
}

// Each transition is a sequence of operations from a new record, with the events they fire.
struct TransitionCase {
    const char* name;
    std::vector<const char*> operations;
    const char* status;
    std::vector<std::string> events;
};

class TransitionTest : public TrafficTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionTest, StateAndEventsFollowTheOperations)
{
    auto t = make();
    std::vector<std::string> events;
    // Each handler records Running as it stands when the event fires, which tells whether the
    // state changed before or after the call.
    t->OnFreeze = [&](TTraffic* s) {
        events.push_back(s->Running ? "freeze:running" : "freeze:stopped");
    };
    t->OnUnFreeze = [&](TTraffic* s) {
        events.push_back(s->Running ? "unfreeze:running" : "unfreeze:stopped");
    };

    // Copying each name into a std::string makes == compare text rather than pointers; a name
    // matching no branch is skipped.
    for (std::string op : GetParam().operations) {
        if (op == "freeze")
            t->Freeze();
        else if (op == "unfreeze")
            t->UnFreeze();
        else if (op == "disconnect")
            t->SetDisconnected();
        else if (op == "clear")
            t->ClearCounters();
        else if (op == "sample")
            t->NewValues(1, 1, 1);
    }

    EXPECT_EQ(t->GetStatus(), GetParam().status);
    EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    States, TransitionTest,
    ::testing::Values(
        TransitionCase{"Freeze", {"freeze"}, "Connected, NOT running", {"freeze:stopped"}},
        TransitionCase{"FreezeTwice",
                       {"freeze", "freeze"},
                       "Connected, NOT running",
                       {"freeze:stopped", "freeze:stopped"}},
        TransitionCase{"Resume",
                       {"freeze", "unfreeze"},
                       "Connected, Running",
                       {"freeze:stopped", "unfreeze:running"}},
        TransitionCase{
            "ResumeWhileRunning", {"unfreeze"}, "Connected, Running", {"unfreeze:running"}},
        TransitionCase{"Disconnect", {"disconnect"}, "NOT connected, NOT running", {}},
        TransitionCase{"DisconnectFrozen",
                       {"freeze", "disconnect"},
                       "NOT connected, NOT running",
                       {"freeze:stopped"}},
        TransitionCase{"ResumeDisconnected",
                       {"freeze", "disconnect", "unfreeze"},
                       "NOT connected, Running",
                       {"freeze:stopped", "unfreeze:running"}},
        TransitionCase{"FreezeDisconnectedRunning",
                       {"disconnect", "unfreeze", "freeze"},
                       "NOT connected, NOT running",
                       {"unfreeze:running", "freeze:stopped"}},
        TransitionCase{"SamplesAndClearsChangeNoState",
                       {"disconnect", "sample", "clear", "sample"},
                       "NOT connected, NOT running",
                       {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrafficTest, DisconnectedButRunningRecordTakesSamples)
{
    // A disconnected record is also not running, so the first sample is ignored and the baseline
    // stays at 0; once unfrozen, the next sample measures 150 from it while Connected stays false.
    auto t = make(0, 0);
    t->SetDisconnected();
    t->NewValues(100, 0, 0);
    EXPECT_EQ(t->TotalIn, 0u);
    t->UnFreeze();
    t->NewValues(150, 0, 0);
    EXPECT_EQ(t->InPerSec, 150u);
    EXPECT_FALSE(t->Connected);
}

struct ActiveTimeCase {
    DWORD seconds;
    const char* text;
};

class ActiveTimeTest : public TrafficTest, public ::testing::WithParamInterface<ActiveTimeCase> {};

// Hours are neither wrapped at 24 nor cut to two digits: 0xFFFFFFFF seconds are 1193046 hours, 28
// minutes and 15 seconds.
TEST_P(ActiveTimeTest, WritesHoursMinutesSeconds)
{
    auto t = make();
    t->SecondsActive = GetParam().seconds;
    EXPECT_EQ(t->GetActiveTime(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ActiveTimeTest,
    ::testing::Values(ActiveTimeCase{0, "00:00:00"}, ActiveTimeCase{59, "00:00:59"},
                      ActiveTimeCase{61, "00:01:01"}, ActiveTimeCase{3599, "00:59:59"},
                      ActiveTimeCase{3600, "01:00:00"}, ActiveTimeCase{360000, "100:00:00"},
                      ActiveTimeCase{0xFFFFFFFFu, "1193046:28:15"}));

// Every sample adds a second of active time even when it carries no traffic.
TEST_F(TrafficTest, FiftyNineSamplesAreFiftyNineSeconds)
{
    auto t = make();
    for (int i = 0; i < 59; ++i)
        t->NewValues(0, 0, 0);
    EXPECT_EQ(t->GetActiveTime(), "00:00:59");
}

}  // namespace
