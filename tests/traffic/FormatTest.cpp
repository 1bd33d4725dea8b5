/*
 * Checks the text made by FormatBytes and FormatBitRate. Byte counts scale by 1024 through B, KB,
 * MB, GB, TB and PB; bit rates scale by 1000 through bps, Kbps, Mbps, Gbps and Tbps. Every value
 * is printed with two decimals, a half rounds up, and thousands are grouped. The parameterised
 * suites share one test body that formats with the english settings and names each case by its
 * value. A separate test checks that separators come from the settings passed in, or else from the
 * installed FormatSettings().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "TrafficUnit.h"

namespace {

// The first field is the thousands separator and the second is the decimal separator, as
// "1,000.00" and "1.000,00" show.
const TFormatSettings english{",", "."};
const TFormatSettings german{".", ","};

struct QuantityCase {
    std::function<std::string(std::uint64_t, const TFormatSettings&)> format;
    std::uint64_t value;
    const char* text;
};

class QuantityTextTest : public ::testing::TestWithParam<QuantityCase> {};

TEST_P(QuantityTextTest, EnglishSettings)
{
    EXPECT_EQ(GetParam().format(GetParam().value, english), GetParam().text);
}

// The largest 32-bit value, 4294967295: 3.999... GB, which rounds to "4.00 GB", and 4.29 Gbps.
constexpr DWORD MaxValue = 0xFFFFFFFF;

// Names each case after its value, for example "Of1024". Values within each suite are distinct, so
// the names are distinct too.
std::string valueName(const ::testing::TestParamInfo<QuantityCase>& info)
{
    return "Of" + std::to_string(info.param.value);
}

// The unit is chosen before rounding. 1048575 bytes is under 1 MB, so it stays in KB: 1048575 /
// 1024 = 1023.999, which prints as "1,024.00 KB".
INSTANTIATE_TEST_SUITE_P(
    Bytes, QuantityTextTest,
    ::testing::Values(QuantityCase{FormatBytes, 0, "0.00 B"},
                      QuantityCase{FormatBytes, 1, "1.00 B"},
                      QuantityCase{FormatBytes, 1000, "1,000.00 B"},
                      QuantityCase{FormatBytes, 1023, "1,023.00 B"},
                      QuantityCase{FormatBytes, 1024, "1.00 KB"},
                      QuantityCase{FormatBytes, 1152, "1.13 KB"},  // 1.125: a half goes up
                      QuantityCase{FormatBytes, 1536, "1.50 KB"},
                      QuantityCase{FormatBytes, 1034, "1.01 KB"},  // 1.00976...
                      QuantityCase{FormatBytes, 1029, "1.00 KB"},  // 1.00488...
                      QuantityCase{FormatBytes, (1u << 20) - 1, "1,024.00 KB"},
                      QuantityCase{FormatBytes, 1u << 20, "1.00 MB"},
                      QuantityCase{FormatBytes, 3u << 19, "1.50 MB"},
                      QuantityCase{FormatBytes, (1u << 30) - 1, "1,024.00 MB"},
                      QuantityCase{FormatBytes, 1u << 30, "1.00 GB"},
                      QuantityCase{FormatBytes, 3u << 29, "1.50 GB"},
                      QuantityCase{FormatBytes, MaxValue, "4.00 GB"}),
    valueName);

// Binary steps, with PiB = 2^50.
constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t GiB = KiB * KiB * KiB;
constexpr std::uint64_t TiB = GiB * KiB;
constexpr std::uint64_t PiB = TiB * KiB;

// Totals are 64-bit: past GB the steps of 1024 go on to TB and PB, which has no bound above.
INSTANTIATE_TEST_SUITE_P(
    LargeBytes, QuantityTextTest,
    ::testing::Values(QuantityCase{FormatBytes, 4 * GiB, "4.00 GB"},
                      QuantityCase{FormatBytes, 5 * GiB + GiB / 8, "5.13 GB"},  // 5.125
                      QuantityCase{FormatBytes, TiB - 1, "1,024.00 GB"},
                      QuantityCase{FormatBytes, TiB, "1.00 TB"},
                      QuantityCase{FormatBytes, TiB + TiB / 8, "1.13 TB"},  // 1.125: a half goes up
                      QuantityCase{FormatBytes, TiB + TiB / 8 - 1,
                                   "1.12 TB"},  // just below the half
                      QuantityCase{FormatBytes, 3 * TiB / 2, "1.50 TB"},
                      QuantityCase{FormatBytes, PiB - 1, "1,024.00 TB"},
                      QuantityCase{FormatBytes, PiB, "1.00 PB"},
                      QuantityCase{FormatBytes, 1000 * PiB, "1,000.00 PB"},
                      QuantityCase{FormatBytes, 1024 * PiB, "1,024.00 PB"},
                      QuantityCase{FormatBytes, 0xFFFF'FFFF'FFFF'FFFFu, "16,384.00 PB"}),
    valueName);

INSTANTIATE_TEST_SUITE_P(BitRates, QuantityTextTest,
                         ::testing::Values(QuantityCase{FormatBitRate, 0, "0.00 bps"},
                                           QuantityCase{FormatBitRate, 999, "999.00 bps"},
                                           QuantityCase{FormatBitRate, 1000, "1.00 Kbps"},
                                           QuantityCase{FormatBitRate, 1005,
                                                        "1.01 Kbps"},  // 1.005: a half goes up
                                           QuantityCase{FormatBitRate, 1004, "1.00 Kbps"},
                                           QuantityCase{FormatBitRate, 999999, "1,000.00 Kbps"},
                                           QuantityCase{FormatBitRate, 1000000, "1.00 Mbps"},
                                           QuantityCase{FormatBitRate, 100000000, "100.00 Mbps"},
                                           QuantityCase{FormatBitRate, 999999999, "1,000.00 Mbps"},
                                           QuantityCase{FormatBitRate, 1000000000, "1.00 Gbps"},
                                           QuantityCase{FormatBitRate, 2500000000u, "2.50 Gbps"},
                                           QuantityCase{FormatBitRate, MaxValue, "4.29 Gbps"}),
                         valueName);

// Decimal steps for bit rates, with Tera = 10^12.
constexpr std::uint64_t Giga = 1'000'000'000;
constexpr std::uint64_t Tera = Giga * 1000;

// Link speeds are 64-bit: past the 32-bit range the steps of 1000 go on to Gbps and Tbps, which
// has no bound above.
INSTANTIATE_TEST_SUITE_P(
    LargeBitRates, QuantityTextTest,
    ::testing::Values(QuantityCase{FormatBitRate, MaxValue + std::uint64_t{1}, "4.29 Gbps"},
                      QuantityCase{FormatBitRate, 10 * Giga, "10.00 Gbps"},
                      QuantityCase{FormatBitRate, 25 * Giga, "25.00 Gbps"},
                      QuantityCase{FormatBitRate, 100 * Giga, "100.00 Gbps"},
                      QuantityCase{FormatBitRate, 400 * Giga + 5 * Giga / 1000,
                                   "400.01 Gbps"},  // 400.005: a half goes up
                      QuantityCase{FormatBitRate, Tera - 1, "1,000.00 Gbps"},
                      QuantityCase{FormatBitRate, Tera, "1.00 Tbps"},
                      QuantityCase{FormatBitRate, 1000 * Tera, "1,000.00 Tbps"},
                      QuantityCase{FormatBitRate, 0xFFFF'FFFF'FFFF'FFFFu, "18,446,744.07 Tbps"}),
    valueName);

// The separators come from the settings handed in, else from the ones installed when the text is
// made: each format, both ways.
TEST(QuantityText, UsesTheRegionalSeparatorsHandedInOrInstalled)
{
    struct Case {
        std::function<std::string(std::uint64_t, const TFormatSettings&)> handedIn;
        std::function<std::string(std::uint64_t)> installed;
        std::uint64_t value;
        const char* text;
    };
    // Wrap the one-argument calls, which use the installed settings, so they fit a std::function
    // that takes only the value.
    const auto bytes = [](std::uint64_t value) { return FormatBytes(value); };
    const auto bitRate = [](std::uint64_t value) { return FormatBitRate(value); };
    const Case cases[] = {
        {FormatBytes, bytes, 1000, "1.000,00 B"},
        {FormatBytes, bytes, (1u << 20) - 1, "1.024,00 KB"},
        {FormatBitRate, bitRate, 1005, "1,01 Kbps"},
    };
    // Saves the installed settings and puts them back when the test leaves, so other tests see
    // them unchanged.
    struct Restore {
        TFormatSettings saved = FormatSettings();
        ~Restore() { FormatSettings() = saved; }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Installing english and then passing german shows that the argument wins. Installing
        // german with no argument shows that the installed settings are used.
        FormatSettings() = english;
        EXPECT_EQ(c.handedIn(c.value, german), c.text);
        FormatSettings() = german;
        EXPECT_EQ(c.installed(c.value), c.text);
    }

    // Separators longer than one byte come out whole in the text.
    const TFormatSettings wide{"\xE2\x80\xAF", "\xD9\xAB"};  // multi-byte separators
    EXPECT_EQ(FormatBytes(1023, wide), "1\xE2\x80\xAF"
                                       "023\xD9\xAB"
                                       "00 B");
}

}  // namespace
