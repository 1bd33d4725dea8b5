#pragma once
// The parts of an interface row that the link dump does not carry: link speed, description and
// whether the device is wireless. Read once per interface and kept, so that a snapshot of
// thousands of interfaces costs no more than the dump itself.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "IPHLPAPI.h"
#include "RtnetlinkParser.h"

namespace brisvale::platform {

// What a row carries beyond the dump: read from the system once per interface.
struct LinkDetails {
    DWORD speed = 0;  // bit/s, at most 2^32 - 1
    std::string description;
    bool wireless = false;
    std::uint64_t bitsPerSecond = 0;  // the whole speed, for the 64-bit table
    bool hardware = false;  // a device stands behind the interface
};

// The hardware's names from the system's hardware database, when it knows them.
struct HardwareName {
    std::string vendor;
    std::string model;
    bool wireless = false;
    // Whether sysfs shows a device behind the interface (its "device" link); none when sysfs
    // does not show this interface (one mounted for another network namespace).
    std::optional<bool> device;
};

// Where the details come from; the system's probe asks the kernel and the hardware database.
class LinkProbe {
public:
    virtual ~LinkProbe() = default;
    // The link speed in Mb/s; none when the driver does not know it.
    virtual std::optional<std::uint64_t> speedMbps(const std::string& name) = 0;
    virtual HardwareName hardware(std::uint32_t index, const std::string& name) = 0;
};

// Link speed through the ethtool ioctl, names through libudev's device tree and hwdb.
std::unique_ptr<LinkProbe> makeSystemProbe();

class LinkDetailCache {
public:
    explicit LinkDetailCache(std::unique_ptr<LinkProbe> probe);

    // The details of the link, probed when its index is new, or its name, kind or link type
    // changed (a device deleted and another made with its name may get its index too), or
    // (for the speed alone) its operational state changed, since a link renegotiates only
    // when it goes down and up. The reference stays good until prune() forgets the link.
    const LinkDetails& lookup(const LinkInfo& link);

    // Forgets interfaces that are no longer in the table; call after looking up all of them.
    void prune(std::span<const LinkInfo> links);

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;
        std::string kind;
        std::uint16_t type = 0;
        std::uint32_t linkState = 0;
        LinkDetails details;
    };

    std::unique_ptr<LinkProbe> probe_;
    std::unordered_map<std::uint32_t, Entry> entries_;
};

}  // namespace brisvale::platform
