// The interface table on the command line: the text in columns, the JSON, and the reasons given
// when the table cannot be read or the output cannot be written.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AdaptersText.h"
#include "PlatformDouble.h"
#include "TrafficUnit.h"

namespace cli = brisvale::cli;

namespace {

using brisvale::testing::ifTable2;
using brisvale::testing::makeIfRow2;
using brisvale::testing::setText;

// Every text call here gets these fixed separators, so expected figures such as "6.00 GB" are
// spelled one way.
const TFormatSettings english{",", "."};

class AdaptersTextTest : public ::testing::Test {
protected:
    // Three rows are built. lo has 6 GiB each way and an all-zero six-byte address. veth-10g has
    // the largest 64-bit sent count, a 10 Gb/s speed, a MAC and a lower-layer-down status. The
    // third has a control character in its name and an empty description.
    void SetUp() override
    {
        brisvale::testing::resetPlatform();
        MIB_IF_ROW2 lo = makeIfRow2(1, 6'442'450'944, 6'442'450'944);  // 6 GiB each way
        setText(lo.Alias, "lo");
        setText(lo.Description, "lo (loopback)");
        lo.PhysicalAddressLength = 6;
        // Index 12, 1500 bytes received, 2^64 - 1 bytes sent, speed 10,000,000,000.
        MIB_IF_ROW2 wide = makeIfRow2(12, 1500, 0xFFFF'FFFF'FFFF'FFFFu, 10'000'000'000);
        setText(wide.Alias, "veth-10g");
        setText(wide.Description, "veth-10g (veth)");
        wide.PhysicalAddressLength = 6;
        const unsigned char mac[] = {0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01};
        std::copy(std::begin(mac), std::end(mac), wide.PhysicalAddress);
        wide.OperStatus = IfOperStatusLowerLayerDown;
        // A name with a terminal escape and a quote, as a hostile or broken system could give.
        MIB_IF_ROW2 odd = makeIfRow2(3);
        setText(odd.Alias, "ev\x1b]0;il\"");
        setText(odd.Description, "");
        rows = {lo, wide, odd};
    }
    void TearDown() override { brisvale::testing::resetPlatform(); }

    TMIBIf2Array rows;
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(AdaptersTextTest, TextIsInColumnsWithTheWindowsTextsAndSafeNames)
{
    const std::vector<std::string> lines = linesOf(cli::adaptersText(rows, english));
    ASSERT_EQ(lines.size(), 4u);
    // The index is right-aligned in five columns, followed by the two-space gap before Name: "
    // 1  ".
    EXPECT_EQ(lines[1].substr(0, lines[0].find("Name")), "    1  ");
    // 6,442,450,944 is 6 × 1024^3, expected as "6.00 GB".
    EXPECT_NE(lines[1].find("6.00 GB"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("10.00 Gbps"), std::string::npos) << lines[2];
    // The expected text comes from the same formatter, so the test does not depend on how 2^64 - 1
    // is spelled.
    EXPECT_NE(lines[2].find(FormatBytes(0xFFFF'FFFF'FFFF'FFFFu, english)), std::string::npos);
    EXPECT_NE(lines[2].find("02-0A-BC-3D-EF-01"), std::string::npos);
    EXPECT_NE(lines[2].find("lower layer down"), std::string::npos);
    // The ESC byte must not appear raw; it is printed as the four characters \x1b, while the quote
    // is kept as it is.
    EXPECT_EQ(lines[3].find('\x1b'), std::string::npos) << "an escape reached the terminal";
    EXPECT_NE(lines[3].find("ev\\x1b]0;il\""), std::string::npos) << lines[3];
    // Every column starts where its heading does; numbers end where theirs do.
    for (const char* heading : {"Name", "Status", "Hardware address", "Description"}) {
        const std::size_t at = lines[0].find(heading);
        for (std::size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(lines[i][at - 1], ' ') << heading << " in line " << i;
            EXPECT_NE(lines[i][at], ' ') << heading << " in line " << i;
        }
    }
    // The last line has neither address nor description: it ends with "-", no blanks after.
    EXPECT_EQ(lines[3].size(), lines[0].find("Hardware address") + 1);
    EXPECT_EQ(lines[3].back(), '-');
    for (const char* heading : {"Speed", "Received", "Sent"}) {
        // end is one past the heading's last character. A right-aligned number must fill that last
        // position and leave end blank. For example, "Speed" found at p gives end = p + 5.
        const std::size_t end = lines[0].find(heading) + std::string(heading).size();
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_NE(lines[i][end - 1], ' ') << heading << " in line " << i;
            EXPECT_EQ(lines[i][end], ' ') << heading << " in line " << i;
        }
    }
}

TEST_F(AdaptersTextTest, JsonHasPlainNumbersAndEscapedTexts)
{
    const std::string json = cli::adaptersJson(rows);
    // lo has an address length of 6 but all-zero bytes, which print as six zero pairs. Its speed
    // is 0 because its row is built without one.
    EXPECT_NE(json.find("{\"index\": 1, \"name\": \"lo\", \"description\": \"lo (loopback)\", "
                        "\"mac\": \"00-00-00-00-00-00\", \"status\": \"up\", \"speed_bps\": 0, "
                        "\"transmit_speed_bps\": 0, \"rx_bytes\": 6442450944, "
                        "\"tx_bytes\": 6442450944}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"speed_bps\": 10000000000"), std::string::npos);
    // 2^64 - 1 appears as plain digits, not as a rounded or floating figure.
    EXPECT_NE(json.find("\"tx_bytes\": 18446744073709551615"), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"ev\\u001b]0;il\\\"\""), std::string::npos) << json;
    // The third row has no address length, so its mac is an empty string.
    EXPECT_NE(json.find("\"mac\": \"\""), std::string::npos) << "no address is an empty text";
    // No rows give an empty array, followed by a newline.
    EXPECT_EQ(cli::adaptersJson({}), "{\"adapters\": []}\n");
}

// Windows reports 2^64 - 1 (and its 32-bit table 2^32 - 1) for a speed it does not know: a dash
// in the text, null in the JSON; a speed of 0 is a figure.
TEST_F(AdaptersTextTest, AnUnknownSpeedIsADashAndNull)
{
    struct Case {
        ULONG64 speed;
        const char* text;
        const char* json;
    };
    const Case cases[] = {
        {0, "0.00 bps", "0"},
        {1'000'000'000, "1.00 Gbps", "1000000000"},
        {10'000'000'000, "10.00 Gbps", "10000000000"},
        {0xFFFF'FFFFu, "\u2013", "null"},
        {0xFFFF'FFFF'FFFF'FFFFu, "\u2013", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        MIB_IF_ROW2 row = makeIfRow2(7, 0, 0, c.speed);
        setText(row.Alias, "eth0");
        const std::vector<std::string> lines = linesOf(cli::adaptersText({row}, english));
        ASSERT_EQ(lines.size(), 2u);
        // Right-aligned: the speed ends where its heading does (the dash is three bytes of UTF-8
        // in one column).
        const std::string speed = c.text;
        // The figure is searched with a space before it and the two-space column gap after it.
        const std::size_t at = lines[1].find(" " + speed + "  ");
        ASSERT_NE(at, std::string::npos) << lines[1];
        // The dash U+2013 is three bytes of UTF-8 but one column wide, so two bytes are
        // subtracted. For "1.00 Gbps", 9 bytes, at + 1 + 9 must equal the heading's start + 5.
        const std::size_t wider = speed == "\u2013" ? 2 : 0;
        EXPECT_EQ(at + 1 + speed.size() - wider, lines[0].find("Speed") + 5) << lines[1];
        const std::string json = cli::adaptersJson({row});
        EXPECT_NE(json.find("\"speed_bps\": " + std::string(c.json) + ","), std::string::npos)
            << json;
        // The row gets one speed and must show it for both receive and transmit.
        EXPECT_NE(json.find("\"transmit_speed_bps\": " + std::string(c.json) + ","),
                  std::string::npos)
            << json;
    }
}

// The filter layers Windows lists beside each card are no adapters: they are not printed.
TEST_F(AdaptersTextTest, FilterLayersAreNotPrinted)
{
    // A copy of the veth row with its own index and alias, marked as hardware and as a filter. It
    // is placed between lo and the veth in the table the double hands out.
    MIB_IF_ROW2 filter = rows[1];
    filter.InterfaceIndex = 13;
    setText(filter.Alias, "veth-10g-QoS-filter");
    brisvale::testing::setKind(filter, true, true);
    ifTable2().rows = {rows[0], filter, rows[1]};
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(cli::printAdapters(false, out, stderr), 0);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_NE(text.find("veth-10g (veth)"), std::string::npos) << text;
    EXPECT_EQ(text.find("QoS"), std::string::npos) << text;
    // Three lines: the heading, lo and the veth; the filter row is dropped.
    EXPECT_EQ(linesOf(text).size(), 3u) << text;
}

TEST_F(AdaptersTextTest, PrintsTheTableOrSaysInOneLineWhyNot)
{
    ifTable2().rows = rows;
    struct Case {
        const char* what;
        DWORD tableResult;
        const char* out;  // where the table is written
        int status;
        const char* reason;
    };
    // Writes to /dev/full fail with ENOSPC, whose system text ends the reason line.
    const Case cases[] = {
        {"written", NO_ERROR, "/dev/null", 0, ""},
        {"table unreadable", ERROR_GEN_FAILURE, "/dev/null", 1,
         "brisvale: the interface table cannot be read.\n"},
        {"output full", NO_ERROR, "/dev/full", 1,
         "brisvale: cannot write the interfaces: No space left on device\n"},
    };
    for (const bool json : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (json ? " (JSON)" : ""));
            // A queued tableScript code makes the next table read fail with that code.
            if (c.tableResult != NO_ERROR)
                ifTable2().tableScript.push_back(c.tableResult);
            std::FILE* out = std::fopen(c.out, "w");
            ASSERT_NE(out, nullptr);
            std::FILE* err = std::tmpfile();
            ASSERT_NE(err, nullptr);
            EXPECT_EQ(cli::printAdapters(json, out, err), c.status);
            std::fclose(out);
            std::rewind(err);
            // The buffer is zeroed and read one byte short, so anything up to 255 bytes is
            // compared whole.
            char reason[256] = {};
            const std::size_t length = std::fread(reason, 1, sizeof reason - 1, err);
            std::fclose(err);
            EXPECT_EQ(std::string(reason, length), c.reason);
        }
    }
    // After all six calls, including failed reads and failed writes, tablesOut is back at 0.
    EXPECT_EQ(ifTable2().tablesOut, 0u);
}

}  // namespace
