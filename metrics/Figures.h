#pragma once
// The figures a scrape answers with: the interface table as the poll cycle last read it and the
// history's totals per adapter, copied into plain values once a cycle. The exposer answers on
// threads of its own; they read the board's copy under its lock and never ask the system or the
// history anything.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Accounting.h"

namespace brisvale::adapters {
class TableReading;
}
namespace brisvale::history {
class TrafficHistory;
}

namespace brisvale::metrics {

struct InterfaceFigures {
    std::string name;  // UTF-8, as the table gives it
    std::uint64_t received = 0;  // octets, the 64-bit counters where the reading has them
    std::uint64_t sent = 0;
    bool up = false;  // the operational status is up
    std::uint64_t speedBytes = 0;  // the link's bytes per second; 0 when unknown
    bool operator==(const InterfaceFigures&) const = default;
};

struct AdapterFigures {
    std::string name;  // UTF-8
    std::string mac;  // "02-0A-BC-3D-EF-01", empty without a hardware address
    history::Amount allTime;  // on file and not yet written
    history::Amount month;  // this calendar month so far
    bool operator==(const AdapterFigures&) const = default;
};

// A data plan's cycle as far as it has gone.
struct PlanFigures {
    std::string name;  // the plan's adapter
    std::string mac;
    std::uint64_t used = 0;  // bytes in the cycle so far
    std::uint64_t limit = 0;
    bool operator==(const PlanFigures&) const = default;
};

struct Figures {
    std::vector<InterfaceFigures> interfaces;
    std::vector<AdapterFigures> adapters;
    std::vector<PlanFigures> plans;
    bool historyWritable = false;
};

// The interfaces of the reading, in its order (one per name: a second row under a name already
// seen is left out, as a scrape may not carry one series twice), and the history's totals.
std::vector<InterfaceFigures> interfacesOf(const adapters::TableReading& reading);
Figures figuresOf(const adapters::TableReading& reading, const history::TrafficHistory* history);

// The copy that scrapes read: the poll cycle publishes, the exposer's threads take copies.
class Board {
public:
    void publish(Figures figures);
    Figures copy() const;

private:
    mutable std::mutex mutex_;
    Figures figures_;
};

// "[ADDRESS:]PORT" as the address to listen on, "ADDRESS:PORT"; without an address, the loopback
// address 127.0.0.1. None for a text that is no such thing: a port outside 1 to 65535, an empty
// address, or an IPv6 address (the web server, Debian's civetweb, is built without IPv6).
std::optional<std::string> listenAddressOf(std::string_view text);

}  // namespace brisvale::metrics
