// An adapter is keyed by the address its hardware was made with where the system gives one: an
// address made up anew per network or per day goes on in the same history, and the row on file
// shows the address the adapter has now. A file's rows from before keep their ids.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "HistoryFixture.h"

namespace brisvale::testing {
namespace {

using std::chrono::seconds;

constexpr DWORD Eth0 = 2;
constexpr DWORD Wlan0 = 3;
const Mac Permanent{0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
const Mac Random1{0x06, 0x11, 0x11, 0x11, 0x11, 0x11};
const Mac Random2{0x06, 0x22, 0x22, 0x22, 0x22, 0x22};
const Mac Random3{0x06, 0x33, 0x33, 0x33, 0x33, 0x33};

history::CounterReading reading(DWORD index, const char16_t* name, const Mac& mac,
                                const Mac* permanent, std::uint64_t in)
{
    history::CounterReading r{index, name, mac, "", in, 0, true, 0};
    if (permanent != nullptr)
        r.permanentAddress = *permanent;
    return r;
}

TEST_F(HistoryTest, ANewAddressOfTheSameHardwareGoesOnInItsHistory)
{
    auto history = open();
    ASSERT_TRUE(history->writing()) << history->message();
    const auto cycle = [&](std::vector<history::CounterReading> readings) {
        history->feedReadings(readings);
        advance(seconds(1));
    };
    // eth0 as an older program saw it: no permanent address.
    cycle({reading(Eth0, u"eth0", MacA, nullptr, 0),
           reading(Wlan0, u"wlan0", Random1, &Permanent, 0)});
    cycle({reading(Eth0, u"eth0", MacA, nullptr, 10),
           reading(Wlan0, u"wlan0", Random1, &Permanent, 100)});
    ASSERT_TRUE(history->flush());
    const std::int64_t eth0 = queryInt(file(), "SELECT id FROM adapters WHERE name = 'eth0'");
    const std::int64_t wlan0 = queryInt(file(), "SELECT id FROM adapters WHERE name = 'wlan0'");

    // Another network, another address, while the program runs.
    cycle({reading(Eth0, u"eth0", MacA, nullptr, 10),
           reading(Wlan0, u"wlan0", Random2, &Permanent, 300)});
    ASSERT_TRUE(history->flush());
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters WHERE name = 'wlan0' AND mac = "
                               "'06-22-22-22-22-22'"),
              1);
    history.reset();

    // The next start: another address again; eth0 now with a permanent address, its own.
    history = open();
    ASSERT_TRUE(history->writing()) << history->message();
    cycle({reading(Eth0, u"eth0", MacA, &MacA, 15),
           reading(Wlan0, u"wlan0", Random3, &Permanent, 400)});
    cycle({reading(Eth0, u"eth0", MacA, &MacA, 20),
           reading(Wlan0, u"wlan0", Random3, &Permanent, 450)});
    history.reset();

    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters"), 2);
    EXPECT_EQ(queryInt(file(), "SELECT id FROM adapters WHERE name = 'eth0'"), eth0);
    EXPECT_EQ(queryInt(file(), "SELECT id FROM adapters WHERE name = 'wlan0'"), wlan0);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters WHERE name = 'wlan0' AND mac = "
                               "'06-33-33-33-33-33' AND permanent_mac = '00-1B-21-0A-0B-0C'"),
              1);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters WHERE name = 'eth0' AND mac = "
                               "'02-0A-BC-3D-EF-01' AND permanent_mac = '02-0A-BC-3D-EF-01'"),
              1);
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 20, 0},
                                   {"wlan0", "06-33-33-33-33-33", "2026-12-12", 450, 0}}));
}

}  // namespace
}  // namespace brisvale::testing
