// The exposition text: label values escaped as the format asks, the table's states as their
// exact lines; and the listen address of --serve and the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exposition.h"
#include "Figures.h"

namespace {

using brisvale::metrics::AdapterFigures;
using brisvale::metrics::expositionText;
using brisvale::metrics::Figures;
using brisvale::metrics::InterfaceFigures;

// The lines of the text that carry samples of the metric.
std::vector<std::string> samples(const std::string& text, const std::string& metric)
{
    // Splits the text at each newline; the last line is taken even without a trailing newline.
    // Only sample lines count, because HELP and TYPE lines begin with "#". Requiring "{" or a
    // space after the name keeps out a metric whose name only begins with this one.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // When no newline is left, end is npos; substr clamps the length, so the rest of the text
        // is taken.
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(metric + "{") || line.starts_with(metric + " "))
            lines.push_back(line);
        // At npos the loop ends; otherwise it moves past the newline to the next line.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(Exposition, LabelValuesAreEscapedAsTheFormatAsks)
{
    // Each case pairs a raw name with the text expected between the label's quotes: a backslash,
    // double quote and newline each become a backslash escape, and UTF-8 bytes pass unchanged.
    struct Case {
        const char* what;
        std::string name;
        std::string label;  // as it stands between the quotes
    };
    const std::vector<Case> cases{
        {"plain", "eth0", "eth0"},
        {"quote", "we\"ird", "we\\\"ird"},
        {"backslash", "a\\b", "a\\\\b"},
        {"newline", "line\nbreak", "line\\nbreak"},
        {"UTF-8 as it is", "Wi-Fi \xe7\xbd\x91\xe5\x8d\xa1 caf\xc3\xa9", "Wi-Fi 网卡 café"},
        {"all at once", "\\\"\n", "\\\\\\\"\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Figures figures;
        // Receive 1 and speed 0, so the interface family yields "} 1" and no speed line is
        // expected to get in the way.
        figures.interfaces.push_back({c.name, 1, 2, true, 0});
        // The first amount {3, 4} is all time, so the transmit sample reads 4, as {10, 20} gives
        // 20 in the full-text test below.
        figures.adapters.push_back({c.name, "02-0A-BC-3D-EF-01", {3, 4}, {5, 6}});
        // The version only feeds the build info label; these checks do not look at it.
        const std::string text = expositionText(figures, "2.4");
        EXPECT_EQ(samples(text, "brisvale_interface_receive_bytes_total"),
                  std::vector<std::string>{"brisvale_interface_receive_bytes_total{interface=\"" +
                                           c.label + "\"} 1"});
        EXPECT_EQ(samples(text, "brisvale_adapter_transmit_bytes_total"),
                  std::vector<std::string>{"brisvale_adapter_transmit_bytes_total{adapter=\"" +
                                           c.label + "\",mac=\"02-0A-BC-3D-EF-01\"} 4"});
    }
}

TEST(Exposition, EveryMetricWithItsHelpTypeAndLines)
{
    Figures figures;
    // 4'294'967'296'000 is above 32 bits and must print in full. wlan0 has speed 0, so it gets
    // receive, transmit and up lines but no speed line.
    figures.interfaces = {{"eth0", 4'294'967'296'000, 123, true, 125'000'000},
                          {"wlan0", 0, 0, false, 0}};
    figures.adapters = {{"eth0", "02-0A-BC-3D-EF-01", {10, 20}, {1, 2}}};
    // Set to true so the last family reads 1 rather than the default 0 that the next test sees.
    figures.historyWritable = true;
    // The whole text, compared as one string: family order, HELP before TYPE before samples, and a
    // newline after every line all matter.
    const std::string expected =
        "# HELP brisvale_interface_receive_bytes_total Bytes received by the network interface, as "
        "its counters show them.\n"
        "# TYPE brisvale_interface_receive_bytes_total counter\n"
        "brisvale_interface_receive_bytes_total{interface=\"eth0\"} 4294967296000\n"
        "brisvale_interface_receive_bytes_total{interface=\"wlan0\"} 0\n"
        "# HELP brisvale_interface_transmit_bytes_total Bytes sent by the network interface, as "
        "its "
        "counters show them.\n"
        "# TYPE brisvale_interface_transmit_bytes_total counter\n"
        "brisvale_interface_transmit_bytes_total{interface=\"eth0\"} 123\n"
        "brisvale_interface_transmit_bytes_total{interface=\"wlan0\"} 0\n"
        "# HELP brisvale_interface_up 1 when the network interface's operational status is up, 0 "
        "otherwise.\n"
        "# TYPE brisvale_interface_up gauge\n"
        "brisvale_interface_up{interface=\"eth0\"} 1\n"
        "brisvale_interface_up{interface=\"wlan0\"} 0\n"
        "# HELP brisvale_interface_speed_bytes The link speed of the network interface in bytes "
        "per "
        "second.\n"
        "# TYPE brisvale_interface_speed_bytes gauge\n"
        "brisvale_interface_speed_bytes{interface=\"eth0\"} 125000000\n"
        "# HELP brisvale_adapter_receive_bytes_total Bytes the adapter received, all time, from "
        "the traffic history and what is not written yet.\n"
        "# TYPE brisvale_adapter_receive_bytes_total counter\n"
        "brisvale_adapter_receive_bytes_total{adapter=\"eth0\",mac=\"02-0A-BC-3D-EF-01\"} 10\n"
        "# HELP brisvale_adapter_transmit_bytes_total Bytes the adapter sent, all time, from the "
        "traffic history and what is not written yet.\n"
        "# TYPE brisvale_adapter_transmit_bytes_total counter\n"
        "brisvale_adapter_transmit_bytes_total{adapter=\"eth0\",mac=\"02-0A-BC-3D-EF-01\"} 20\n"
        "# HELP brisvale_adapter_month_receive_bytes Bytes the adapter received in this calendar "
        "month so far.\n"
        "# TYPE brisvale_adapter_month_receive_bytes gauge\n"
        "brisvale_adapter_month_receive_bytes{adapter=\"eth0\",mac=\"02-0A-BC-3D-EF-01\"} 1\n"
        "# HELP brisvale_adapter_month_transmit_bytes Bytes the adapter sent in this calendar "
        "month so far.\n"
        "# TYPE brisvale_adapter_month_transmit_bytes gauge\n"
        "brisvale_adapter_month_transmit_bytes{adapter=\"eth0\",mac=\"02-0A-BC-3D-EF-01\"} 2\n"
        "# HELP brisvale_build_info The program's version, as a label; the value is always 1.\n"
        "# TYPE brisvale_build_info gauge\n"
        "brisvale_build_info{version=\"2.4\"} 1\n"
        "# HELP brisvale_history_writable 1 when this process writes the traffic history, 0 "
        "otherwise.\n"
        "# TYPE brisvale_history_writable gauge\n"
        "brisvale_history_writable 1\n";
    EXPECT_EQ(expositionText(figures, "2.4"), expected);
}

TEST(Exposition, TableStates)
{
    struct Case {
        const char* what;
        std::vector<InterfaceFigures> interfaces;
        std::vector<std::string> received;
        std::vector<std::string> speed;
    };
    // Each case lists the exact receive and speed samples; an interface with speed 0 has a receive
    // line but no speed line.
    const std::vector<Case> cases{
        {"no interfaces", {}, {}, {}},
        {"unknown speed: no line",
         {{"veth0", 5, 6, true, 0}},
         {"brisvale_interface_receive_bytes_total{interface=\"veth0\"} 5"},
         {}},
        {"one known, one unknown",
         {{"veth0", 5, 6, true, 0}, {"eth0", 7, 8, true, 1'250'000'000}},
         {"brisvale_interface_receive_bytes_total{interface=\"veth0\"} 5",
          "brisvale_interface_receive_bytes_total{interface=\"eth0\"} 7"},
         {"brisvale_interface_speed_bytes{interface=\"eth0\"} 1250000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Figures figures;
        figures.interfaces = c.interfaces;
        const std::string text = expositionText(figures, "2.4");
        // Receive lines keep the order of the interfaces as given: veth0 before eth0.
        EXPECT_EQ(samples(text, "brisvale_interface_receive_bytes_total"), c.received);
        EXPECT_EQ(samples(text, "brisvale_interface_speed_bytes"), c.speed);
        // A family without series is left out, help and type too.
        EXPECT_EQ(text.find("# TYPE brisvale_interface_speed_bytes") != std::string::npos,
                  !c.speed.empty());
        // No adapters were set, so no adapter family appears, not even its HELP or TYPE lines.
        EXPECT_EQ(text.find("brisvale_adapter_"), std::string::npos) << "no history, no adapters";
        // The writable gauge is always written; with no history it reads 0.
        EXPECT_EQ(samples(text, "brisvale_history_writable"),
                  std::vector<std::string>{"brisvale_history_writable 0"});
    }
}

TEST(ListenAddress, PortAloneIsTheLoopbackAddress)
{
    // A case maps the text of --serve to the address used, or to nullopt when the text is refused.
    struct Case {
        const char* text;
        std::optional<std::string> address;
    };
    // A bare port gets 127.0.0.1. A host, whether IPv4 or a name, is kept with its port. The cases
    // refuse bracketed IPv6, a port of 0, one over 65535, a port with non-digits, an empty host or
    // port, an extra colon, a space and a comma.
    const std::vector<Case> cases{
        {"9100", "127.0.0.1:9100"},
        {"0.0.0.0:9100", "0.0.0.0:9100"},
        {"192.168.1.5:1", "192.168.1.5:1"},
        {"127.0.0.1:65535", "127.0.0.1:65535"},
        {"localhost:9100", "localhost:9100"},
        {"build-1.example:9100", "build-1.example:9100"},
        {"[::1]:9100", std::nullopt},
        {"[::]:9100", std::nullopt},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"-1", std::nullopt},
        {"91x", std::nullopt},
        {"", std::nullopt},
        {":9100", std::nullopt},
        {"::1:9100", std::nullopt},
        {"1.2.3.4:9100:9100", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"a b:9100", std::nullopt},
        {"1.2.3.4,5.6.7.8:9100", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brisvale::metrics::listenAddressOf(c.text), c.address) << c.text;
}

}  // namespace

namespace brisvale::metrics {
namespace {

// A data plan's cycle use and limit, as two gauges by the plan's adapter; none without plans.
TEST(Exposition, DataPlansAsGauges)
{
    // A default Figures has no plans, so no plan family appears at all.
    Figures figures;
    EXPECT_EQ(expositionText(figures, "2.4").find("brisvale_plan_"), std::string::npos);
    // Each plan gives adapter, mac, used and limit. The second plan tests escaping of a quoted
    // name and an empty mac, which is kept as mac="".
    figures.plans = {{"eth0", "02-0A-BC-3D-EF-01", 858'993'459, 1'073'741'824},
                     {"wlan \"0\"", "", 0, 1}};
    const std::string text = expositionText(figures, "2.4");
    // The match is one contiguous block, so the TYPE line must be followed at once by both series,
    // in the order the plans were given.
    EXPECT_NE(text.find("# TYPE brisvale_plan_used_bytes gauge\n"
                        "brisvale_plan_used_bytes{adapter=\"eth0\",mac=\"02-0A-BC-3D-EF-01\"} "
                        "858993459\n"
                        "brisvale_plan_used_bytes{adapter=\"wlan \\\"0\\\"\",mac=\"\"} 0\n"),
              std::string::npos)
        << text;
    // Only the first limit series is checked here; the escaped name was already covered by the
    // used gauge.
    EXPECT_NE(text.find("# TYPE brisvale_plan_limit_bytes gauge\n"
                        "brisvale_plan_limit_bytes{adapter=\"eth0\",mac=\"02-0A-BC-3D-EF-01\"} "
                        "1073741824\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace brisvale::metrics
