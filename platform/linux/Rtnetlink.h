#pragma once
// The socket side of rtnetlink: dump requests and a watch on table changes.

#include <cstdint>
#include <memory>
#include <vector>

#include "RtnetlinkParser.h"

struct mnl_socket;

namespace brisvale::platform {

struct MnlSocketClose {
    void operator()(mnl_socket* socket) const;
};
using MnlSocket = std::unique_ptr<mnl_socket, MnlSocketClose>;

// A route netlink socket bound to the given multicast groups (0: none); null when the kernel
// refuses one.
MnlSocket openRouteSocket(unsigned groups);

enum class DumpOutcome { Read, Interrupted, Failed };

// Under churn of tens of link changes a second most link dumps of thousands of interfaces come
// back interrupted now and then; one in ten attempts whole is plenty.
inline constexpr int DumpAttempts = 10;

// Runs the attempt again while the kernel reports the dump interrupted, DumpAttempts times at
// most; true when one attempt read the whole table.
template <typename Attempt>
bool retryInterrupted(Attempt&& attempt)
{
    for (int i = 0; i < DumpAttempts; ++i) {
        switch (attempt()) {
        case DumpOutcome::Read:
            return true;
        case DumpOutcome::Interrupted:
            continue;  // the table changed while it was read: read it again
        case DumpOutcome::Failed:
            return false;
        }
    }
    return false;
}

// How many dump attempts this process made, and how many of them the kernel reported
// interrupted (NLM_F_DUMP_INTR), over all threads: what churn costs, for tests and benchmarks.
struct DumpCounts {
    std::uint64_t attempts = 0;
    std::uint64_t interrupted = 0;
};
DumpCounts dumpCounts();

enum class DumpRequest {
    Links,  // RTM_GETLINK: every link with its 64-bit counters, without the IPv6 statistics
    LinkCounters,  // RTM_GETSTATS: the 64-bit counters of every link, nothing else
    IPv4Addresses,  // RTM_GETADDR of the IPv4 family
};

// Dumps on one socket that is kept open with its receive buffer, so that a reader that dumps
// again and again allocates nothing per dump. The socket belongs to the network namespace of
// the thread that made the channel.
class DumpChannel {
public:
    DumpChannel();
    ~DumpChannel();
    DumpChannel(const DumpChannel&) = delete;
    DumpChannel& operator=(const DumpChannel&) = delete;

    // Reads the whole table into the parser (restarted for it, its message type matching the
    // request), asking again while the kernel reports the dump interrupted. False when no
    // attempt read it whole; refused() then tells whether the kernel answered with an error.
    bool dump(DumpRequest request, DumpParser& parser);
    bool refused() const { return refused_; }

private:
    DumpOutcome dumpOnce(DumpRequest request, DumpParser& parser);

    MnlSocket socket_;
    std::vector<std::uint32_t> buffer_;
    std::uint32_t sequence_;
    bool refused_ = false;
};

// The parser that reads a request's reply.
DumpParser parserFor(DumpRequest request);

struct TableChanges {
    bool links = false;
    bool addresses = false;
};

// Tells which of the link and address tables may have changed since the last call: the kernel
// announces every change to the subscribed socket, so a dump stays good until one arrives.
class ChangeWatch {
public:
    ChangeWatch();
    // The tables a change was announced for since the last call; both when that cannot be
    // known. A link's change counts for the addresses too: a deleted link takes its own along.
    TableChanges changes();

private:
    MnlSocket socket_;
};

}  // namespace brisvale::platform
