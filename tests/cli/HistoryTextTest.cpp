// The history's tables as terminal text and as JSON.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "HistoryText.h"
#include "Language.h"
#include "Text.h"

namespace brisvale::testing {
namespace {

using history::AdapterTables;

// Format settings used for every table below; the amounts show '.' as the decimal mark.
const TFormatSettings english{",", "."};

// Two adapters: eth0 with amounts in several units and days listed newest first, and lo with no
// MAC, no description and only zero amounts, which covers the empty cases.
std::vector<AdapterTables> sample()
{
    AdapterTables eth0;
    eth0.adapter = {"eth0", "02-0A-BC-3D-EF-01"};
    eth0.description = "Intel Ethernet (eth0)";
    eth0.month = "2026-12";
    // 3u << 20 is 3,145,728 bytes, shown as 3.00 MB, and 1536 is shown as 1.50 KB, so the units
    // step by 1024.
    eth0.monthTotal = {3u << 20, 1536};
    eth0.days = {{"2026-12-12", {1u << 20, 1024}}, {"2026-12-01", {2u << 20, 512}}};
    eth0.months = {{"2026-12", {3u << 20, 1536}}, {"2026-11", {1u << 30, 0}}};
    AdapterTables lo;
    lo.adapter = {"lo", ""};
    lo.month = "2026-12";
    lo.days = {{"2026-12-12", {}}};
    lo.months = {{"2026-12", {}}};
    return {eth0, lo};
}

TEST(HistoryTextTest, PlainTextHasATablePerAdapterWithFormattedAmounts)
{
    // The month line's total adds both directions: 3 MB plus 1.5 KB is 3.0015 MB, still 3.00 MB at
    // two decimals. An empty MAC prints as '-', an empty description as nothing, and a blank line
    // separates each table.
    const std::string expected = "eth0  02-0A-BC-3D-EF-01  Intel Ethernet (eth0)\n"
                                 "本月 2026-12  下载 3.00 MB  上传 1.50 KB  合计 3.00 MB\n"
                                 "\n"
                                 "日期                下载          上传          合计\n"
                                 "2026-12-12       1.00 MB       1.00 KB       1.00 MB\n"
                                 "2026-12-01       2.00 MB      512.00 B       2.00 MB\n"
                                 "\n"
                                 "月份                下载          上传          合计\n"
                                 "2026-12          3.00 MB       1.50 KB       3.00 MB\n"
                                 "2026-11          1.00 GB        0.00 B       1.00 GB\n"
                                 "\n"
                                 "lo  -\n"
                                 "本月 2026-12  下载 0.00 B  上传 0.00 B  合计 0.00 B\n"
                                 "\n"
                                 "日期                下载          上传          合计\n"
                                 "2026-12-12        0.00 B        0.00 B        0.00 B\n"
                                 "\n"
                                 "月份                下载          上传          合计\n"
                                 "2026-12           0.00 B        0.00 B        0.00 B\n";
    EXPECT_EQ(cli::historyText(sample(), "", english), expected);
    // With no adapters the message alone is printed, ending in a newline.
    EXPECT_EQ(cli::historyText({}, "No history yet: /x does not exist", english),
              "No history yet: /x does not exist\n");
}

// The same tables in English, the headers padded by the width of their own texts.
TEST(HistoryTextTest, PlainTextInEnglishHasEnglishHeaders)
{
    // The language is a global switch, so the English text must be made before switching back.
    ASSERT_TRUE(cli::useLanguage(cli::Language::English));
    const std::string text = cli::historyText({sample()[1]}, "", english);
    // Switched back before the checks so that a failed expectation still leaves the Chinese
    // default for later tests.
    cli::useLanguage(cli::Language::Chinese);
    EXPECT_EQ(text, "lo  -\n"
                    "This month 2026-12  Download 0.00 B  Upload 0.00 B  Total 0.00 B\n"
                    "\n"
                    "Date            Download        Upload         Total\n"
                    "2026-12-12        0.00 B        0.00 B        0.00 B\n"
                    "\n"
                    "Month           Download        Upload         Total\n"
                    "2026-12           0.00 B        0.00 B        0.00 B\n");
    // "lo  -\n" is six bytes and the first Chinese word is two three-byte characters, so bytes 6
    // to 11 show that the switch back took effect at once.
    EXPECT_EQ(cli::historyText({sample()[1]}, "", english).substr(6, 6), "本月");
}

// An interface name may hold any byte but '/' and NUL: one with an escape sequence must not
// retitle or reprogram the terminal that shows it.
TEST(HistoryTextTest, PlainTextShowsControlCharactersFromTheSystemAsEscapes)
{
    auto adapters = sample();
    adapters.resize(1);
    // ESC and BEL bytes in the name, a lone 0x9B byte and CR LF in the description, and ESC in the
    // message.
    adapters[0].adapter.name = "e\x1b]0;x\a";
    adapters[0].description = "Realtek\x9b\r\nfake line";
    const std::string text = cli::historyText(adapters, "cannot open /tmp/\x1b[2J", english);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\a'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // rfind with position 0 is a starts-with check: the message comes first, then a blank line,
    // then the adapter line with each control byte as a lower-case \x escape.
    EXPECT_EQ(text.rfind("cannot open /tmp/\\x1b[2J\n\n"
                         "e\\x1b]0;x\\x07  02-0A-BC-3D-EF-01  Realtek\\x9b\\x0d\\x0afake line\n",
                         0),
              0u)
        << text;
    // The JSON form escapes them as JSON does.
    const auto json = nlohmann::json::parse(cli::historyJson(adapters, ""));
    // The JSON keeps the raw bytes, as a parser reads them back.
    EXPECT_EQ(json["adapters"][0]["name"], "e\x1b]0;x\a");
}

// The day and month texts come from the file, which anyone can edit with sqlite3.
TEST(HistoryTextTest, DayAndMonthTextsFromTheFileShowControlCharactersAsEscapes)
{
    auto adapters = sample();
    adapters.resize(1);
    // Each text read from the file goes through the same escaping as names: the month heading, a
    // day period and a month period.
    adapters[0].month = "2026-12\x1b[2J";
    adapters[0].days.front().period = "2026-12-12\x1b]0;x\a";
    adapters[0].months.front().period = "2026-12\r";
    const std::string text = cli::historyText(adapters, "", english);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\a'), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_NE(text.find("2026-12\\x1b[2J"), std::string::npos) << text;
    EXPECT_NE(text.find("2026-12-12\\x1b]0;x\\x07"), std::string::npos) << text;
}

TEST(HistoryTextTest, JsonCarriesBytesAndStaysValidForAnyText)
{
    auto adapters = sample();
    // \xFF and the cut \xC3 are not UTF-8, so the JSON replaces each with U+FFFD (the bytes EF BF
    // BD) and the document still parses; the quote, the backslash and \x01 survive through JSON
    // escapes.
    adapters[1].description = "quote \" back\\slash \x01 bad \xFF\xC3 end";
    // A value past 32 bits, read back as uint64_t, shows the count is not cut to 32 bits on the
    // way.
    adapters[0].monthTotal.rx = 0x1'0000'0005ull;
    const auto json = nlohmann::json::parse(cli::historyJson(adapters, "a \"message\""));
    EXPECT_EQ(json["message"], "a \"message\"");
    ASSERT_EQ(json["adapters"].size(), 2u);
    const auto& eth0 = json["adapters"][0];
    EXPECT_EQ(eth0["name"], "eth0");
    EXPECT_EQ(eth0["mac"], "02-0A-BC-3D-EF-01");
    EXPECT_EQ(eth0["month"], "2026-12");
    EXPECT_EQ(eth0["month_rx_bytes"].get<std::uint64_t>(), 0x1'0000'0005ull);
    EXPECT_EQ(eth0["month_tx_bytes"], 1536);
    // Days and months keep the order they were given, so index 1 is the older entry.
    EXPECT_EQ(eth0["days"][1]["day"], "2026-12-01");
    EXPECT_EQ(eth0["days"][1]["rx_bytes"], 2u << 20);
    EXPECT_EQ(eth0["months"][1]["month"], "2026-11");
    EXPECT_EQ(eth0["months"][1]["rx_bytes"], 1u << 30);
    EXPECT_EQ(json["adapters"][1]["description"],
              "quote \" back\\slash \x01 bad \xEF\xBF\xBD\xEF\xBF\xBD end");
    // An empty list still gives a document with an empty adapters array.
    EXPECT_EQ(nlohmann::json::parse(cli::historyJson({}, ""))["adapters"].size(), 0u);
}

TEST(HistoryTextTest, TerminalSafeTextShowsControlsAndBadBytesAsEscapes)
{
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // C1 controls written as UTF-8 (\xC2\x9B, \xC2\x85) are escaped byte by byte while \xC2\xA0
    // stays; overlong, surrogate and cut sequences are escaped as raw bytes; valid multi-byte text
    // of any length stays; and a backslash is doubled, so a real ESC and a typed \x1b never look
    // alike.
    const Case cases[] = {
        {"", ""},
        {"eth0", "eth0"},
        {"以太网 2 (中文)", "以太网 2 (中文)"},
        {"e\x1b]0;x\a", "e\\x1b]0;x\\x07"},
        {std::string_view("a\0b", 3), "a\\x00b"},
        {"tab\tnl\ncr\r", "tab\\x09nl\\x0acr\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"\\x1b", "\\\\x1b"},  // a literal backslash-x stays unlike an escaped ESC
        {"csi\xC2\x9B[2J", "csi\\xc2\\x9b[2J"},
        {"nel\xC2\x85", "nel\\xc2\\x85"},
        {"nbsp\xC2\xA0é", "nbsp\xC2\xA0é"},
        {"bad\xFF\xC3", "bad\\xff\\xc3"},
        {"overlong\xC0\xAF", "overlong\\xc0\\xaf"},
        {"surrogate\xED\xA0\x80", "surrogate\\xed\\xa0\\x80"},
        {"cut\xE4\xB8", "cut\\xe4\\xb8"},
        {"emoji \xF0\x9F\x98\x80", "emoji \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::terminalSafe(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace brisvale::testing
