// The snapshot routines against the IP helper library of Wine, which reads the interfaces of the
// Linux machine it runs on: what they see must be what Linux reports. The ctest driver writes
// Linux's view to the file named by BRISVALE_LINUX_INTERFACES (see linux-interfaces.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "IPHelper.h"
#include "TrafficUnit.h"

namespace {

// ARPHRD_* link types of Linux whose interfaces Wine lists with their hardware address.
constexpr int LinkEthernet = 1;
constexpr int LinkLoopback = 772;

// One line of the Linux list: its index, name, ARPHRD link type and hardware address, then any
// number of IPv4 addresses.
struct LinuxInterface {
    DWORD index = 0;
    std::string name;
    int linkType = 0;
    std::string mac;  // as Linux writes it: "02:fc:00:00:00:01"
    std::vector<std::string> addresses;  // dotted IPv4: "192.0.2.2"

    // Only Ethernet and loopback interfaces take part; SetUp drops every other kind before any
    // test runs.
    bool comparable() const { return linkType == LinkEthernet || linkType == LinkLoopback; }
};

std::vector<LinuxInterface> readLinuxInterfaces(const std::string& path)
{
    std::vector<LinuxInterface> interfaces;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        LinuxInterface nic;
        // A line lacking any of the first four fields, or whose index or link type is not a
        // number, is skipped whole.
        if (!(fields >> nic.index >> nic.name >> nic.linkType >> nic.mac))
            continue;
        // Every field after the hardware address is taken as an address; a line with none leaves
        // the list empty.
        for (std::string address; fields >> address;)
            nic.addresses.push_back(address);
        interfaces.push_back(std::move(nic));
    }
    return interfaces;
}

// "02:fc:00:00:00:01" as the program writes hardware addresses: "02-FC-00-00-00-01".
std::string programMac(std::string mac)
{
    std::replace(mac.begin(), mac.end(), ':', '-');
    std::transform(mac.begin(), mac.end(), mac.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return mac;
}

// "192.0.2.2" as the program writes IPv4 addresses: "192.  0.  2.  2".
std::string programAddress(const std::string& dotted)
{
    std::string text;
    std::istringstream octets(dotted);
    for (std::string octet; std::getline(octets, octet, '.');) {
        if (!text.empty())
            text += '.';
        // Each octet is right-aligned in three characters: "2" becomes "  2" and "192" stays as it
        // is; an octet longer than three characters gets no padding.
        text += std::string(3 - std::min<std::size_t>(octet.size(), 3), ' ') + octet;
    }
    return text;
}

// The description bytes the platform wrote, up to dwDescrLen or the first zero.
std::string descriptionBytes(const MIB_IFROW& row)
{
    const char* bytes = reinterpret_cast<const char*>(row.bDescr);
    // The length is clamped to the field's size, so a dwDescrLen larger than bDescr cannot read
    // past it.
    const std::size_t length = std::min<std::size_t>(row.dwDescrLen, MAXLEN_IFDESCR);
    // Stopping at the first zero keeps a terminator counted in dwDescrLen out of the compared
    // name.
    return std::string(bytes, std::find(bytes, bytes + length, '\0'));
}

class WineIPHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the variable each test is skipped rather than failed, so the suite also runs
        // where the driver has written no list.
        const char* path = std::getenv("BRISVALE_LINUX_INTERFACES");
        if (path == nullptr)
            GTEST_SKIP() << "BRISVALE_LINUX_INTERFACES names no list of Linux's interfaces";
        for (LinuxInterface& nic : readLinuxInterfaces(path))
            if (nic.comparable())
                onLinux.push_back(std::move(nic));
        // A list with no Ethernet or loopback interface, such as an empty or missing file, stops
        // the test here.
        ASSERT_FALSE(onLinux.empty()) << "no interfaces listed in " << path;
    }

    // Linear search by dwIndex; the pointer points into rows and is valid only while rows lives
    // unchanged, and it is nullptr when no row has the index.
    const MIB_IFROW* rowOf(const TMIBIfArray& rows, DWORD index) const
    {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const MIB_IFROW& r) { return r.dwIndex == index; });
        return row != rows.end() ? &*row : nullptr;
    }

    std::vector<LinuxInterface> onLinux;
};

// Each comparable Linux interface must have a row with its index, its hardware address, its name
// as description and the matching type; conversely, each Ethernet or loopback row must be one of
// them.
TEST_F(WineIPHelper, InterfaceTableHoldsLinuxInterfacesWithTheirHardwareAddresses)
{
    TMIBIfArray rows;
    ASSERT_TRUE(GetIfTableArray(rows));
    ASSERT_FALSE(rows.empty());

    std::set<DWORD> linuxIndexes;
    for (const LinuxInterface& nic : onLinux) {
        linuxIndexes.insert(nic.index);
        SCOPED_TRACE(nic.name);
        const MIB_IFROW* row = rowOf(rows, nic.index);
        ASSERT_NE(row, nullptr) << "no row with index " << nic.index;
        EXPECT_EQ(MacAddrToStr(row->bPhysAddr, row->dwPhysAddrLen), programMac(nic.mac));
        EXPECT_EQ(descriptionBytes(*row), nic.name);
        // Linux link type 772 must appear as software loopback and link type 1 as Ethernet.
        EXPECT_EQ(row->dwType, nic.linkType == LinkLoopback ? DWORD{IF_TYPE_SOFTWARE_LOOPBACK}
                                                            : DWORD{IF_TYPE_ETHERNET_CSMACD});
    }
    // Every Ethernet or loopback row stands for an interface that Linux has.
    for (const MIB_IFROW& row : rows) {
        if (row.dwType == IF_TYPE_ETHERNET_CSMACD || row.dwType == IF_TYPE_SOFTWARE_LOOPBACK) {
            // Rows of other types, such as tunnels, are not checked against Linux.
            EXPECT_EQ(linuxIndexes.count(row.dwIndex), 1u)
                << "row " << row.dwIndex << " (" << descriptionBytes(row) << ") is not on Linux";
        }
    }
}

// Compares two sets of (index, address text) pairs: Linux's addresses on comparable interfaces and
// the table's rows on those same indexes. Order and duplicates do not count, and rows on other
// interfaces are ignored.
TEST_F(WineIPHelper, AddressTableHoldsLinuxIPv4Addresses)
{
    TMibIPAddrArray rows;
    GetIPAddrTableArray(rows);

    // Linux's dotted addresses are converted to the program's padded form so that both sides
    // compare as strings.
    std::set<std::pair<DWORD, std::string>> expected;
    for (const LinuxInterface& nic : onLinux)
        for (const std::string& address : nic.addresses)
            expected.emplace(nic.index, programAddress(address));
    std::set<std::pair<DWORD, std::string>> seen;
    for (const MIB_IPADDRROW& row : rows)
        if (std::any_of(onLinux.begin(), onLinux.end(),
                        [&](const LinuxInterface& nic) { return nic.index == row.dwIndex; }))
            seen.emplace(row.dwIndex, IPAddrToStr(row.dwAddr));
    EXPECT_EQ(seen, expected);
}

// The address looked up for an interface must be one of its Linux addresses, or NotFoundAddress
// when it has none; a record built from its row must then carry the same index, address and
// hardware address.
TEST_F(WineIPHelper, RecordOfEachInterfaceCarriesItsAddressTexts)
{
    TMIBIfArray rows;
    ASSERT_TRUE(GetIfTableArray(rows));
    for (const LinuxInterface& nic : onLinux) {
        SCOPED_TRACE(nic.name);
        const MIB_IFROW* row = rowOf(rows, nic.index);
        ASSERT_NE(row, nullptr);

        std::vector<std::string> texts;
        for (const std::string& address : nic.addresses)
            texts.push_back(programAddress(address));
        const std::string looked = TTraffic::LookupIPAddress(nic.index);
        if (texts.empty())
            EXPECT_EQ(looked, NotFoundAddress);
        else
            EXPECT_NE(std::find(texts.begin(), texts.end(), looked), texts.end()) << looked;

        const TTraffic record(*row, nullptr);
        EXPECT_EQ(record.InterfaceIndex, nic.index);
        EXPECT_EQ(record.IPAddress, looked);
        EXPECT_EQ(record.MACAddress, programMac(nic.mac));
    }
}

// A UTF-16 text field of the 64-bit row, which names here are ASCII, as bytes.
template <std::size_t N>
std::string asciiOf(const WCHAR (&field)[N])
{
    // Each UTF-16 unit is narrowed to a char, which is exact only for ASCII; the loop stops at the
    // first zero, or at the end of the array if there is none.
    std::string text;
    for (const WCHAR c : field) {
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

std::string macOf(const MIB_IF_ROW2& row)
{
    UCHAR bytes[MAXLEN_PHYSADDR] = {};
    // Lengths above MAXLEN_PHYSADDR are cut to it, so MacAddrToStr gets a buffer and length of the
    // same kind as from the 32-bit row.
    const std::size_t n = std::min<std::size_t>(row.PhysicalAddressLength, MAXLEN_PHYSADDR);
    std::copy(row.PhysicalAddress, row.PhysicalAddress + n, bytes);
    return MacAddrToStr(bytes, static_cast<DWORD>(n));
}

// Repeats the 32-bit table's Linux checks on the 64-bit table, then checks that the 64-bit table
// agrees with the 32-bit rows and with single-row lookups.
TEST_F(WineIPHelper, WideTableHoldsLinuxInterfacesAsTheThirtyTwoBitOneDoes)
{
    TMIBIf2Array wide;
    ASSERT_TRUE(GetIfTable2Array(wide));
    TMIBIfArray rows;
    ASSERT_TRUE(GetIfTableArray(rows));

    std::set<DWORD> linuxIndexes;
    for (const LinuxInterface& nic : onLinux) {
        linuxIndexes.insert(nic.index);
        SCOPED_TRACE(nic.name);
        const auto row = std::find_if(wide.begin(), wide.end(), [&](const MIB_IF_ROW2& r) {
            return r.InterfaceIndex == nic.index;
        });
        ASSERT_NE(row, wide.end()) << "no row with index " << nic.index;
        EXPECT_EQ(macOf(*row), programMac(nic.mac));
        EXPECT_EQ(asciiOf(row->Description), nic.name);
        EXPECT_EQ(row->Type, nic.linkType == LinkLoopback ? IFTYPE{IF_TYPE_SOFTWARE_LOOPBACK}
                                                          : IFTYPE{IF_TYPE_ETHERNET_CSMACD});
        // The 32-bit row of the same interface: its speed is the 64-bit one where that fits.
        const MIB_IFROW* narrow = rowOf(rows, nic.index);
        ASSERT_NE(narrow, nullptr);
        // dwSpeed holds 32 bits, so speeds of 0xFFFFFFFF and above are not compared; for example,
        // 10 Gbit/s (10,000,000,000) is left out.
        if (row->ReceiveLinkSpeed < 0xFFFFFFFFu) {
            EXPECT_EQ(row->ReceiveLinkSpeed, narrow->dwSpeed);
        }
        // A row asked for alone, later: the same interface, counters that only grew.
        MIB_IF_ROW2 entry{};
        entry.InterfaceIndex = nic.index;
        // GetIfEntry2 fills the row named by InterfaceIndex; an equal LUID shows that it is the
        // same interface the table listed.
        ASSERT_EQ(GetIfEntry2(&entry), NO_ERROR);
        EXPECT_EQ(entry.InterfaceLuid.Value, row->InterfaceLuid.Value);
        // The counters are read after the table, so they can only be equal to or greater than the
        // table's values.
        EXPECT_GE(entry.InOctets, row->InOctets);
        EXPECT_GE(entry.OutOctets, row->OutOctets);
    }
    for (const MIB_IF_ROW2& row : wide) {
        if (row.Type == IF_TYPE_ETHERNET_CSMACD || row.Type == IF_TYPE_SOFTWARE_LOOPBACK) {
            EXPECT_EQ(linuxIndexes.count(row.InterfaceIndex), 1u)
                << "row " << row.InterfaceIndex << " (" << asciiOf(row.Description)
                << ") is not on Linux";
        }
    }
    MIB_IF_ROW2 unknown{};
    // An index taken to name no interface; the lookup must fail with any code other than NO_ERROR.
    unknown.InterfaceIndex = 999'999;
    EXPECT_NE(GetIfEntry2(&unknown), NO_ERROR);
}

}  // namespace
