// Prometheus's own verdict on the exposition text, from Debian's promtool: names, units, help and
// types, escapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Exposition.h"

namespace {

using brisvale::metrics::expositionText;
using brisvale::metrics::Figures;

TEST(Exposition, PromtoolFindsNothingToSay)
{
    // The test skips rather than fails when `command -v` finds no promtool on the PATH.
    if (std::system("command -v promtool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "promtool is not installed (Debian's prometheus package)";
    Figures figures;
    // The second name holds a quote, a backslash, a newline and multi-byte UTF-8, so the label
    // escapes of the exposition text get exercised.
    figures.interfaces = {{"eth0", 1, 2, true, 125'000'000},
                          {"we\"ird\\name\nwith \xe7\xbd\x91", 3, 4, false, 0}};
    figures.adapters = {{"eth0", "02-0A-BC-3D-EF-01", {10, 20}, {1, 2}},
                        {"lo", "", {0, 0}, {0, 0}}};
    figures.historyWritable = true;
    const std::string file = ::testing::TempDir() + "/brisvale-metrics.txt";
    std::ofstream(file) << expositionText(figures, "2.4");
    // The 2>&1 sends promtool's diagnostics into the pipe, so `said` holds them for the failure
    // message.
    const std::string command = "promtool check metrics < " + file + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        said += buffer;
    // The test needs both a zero exit status and no output at all, and it prints `said` when the
    // status is not zero.
    EXPECT_EQ(pclose(pipe), 0) << said;
    EXPECT_EQ(said, "");
    std::remove(file.c_str());
}

}  // namespace
