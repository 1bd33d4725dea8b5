#pragma once
// The socket side of rtnetlink: dump requests and a watch on table changes.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ReadingPolicy.h"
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
    OneLink,  // RTM_GETLINK of one link, as Links has it: no dump, so nothing can interrupt it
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
    // attempt read it whole.
    bool dump(DumpRequest request, DumpParser& parser, int attempts = DumpAttempts);
    // One attempt at it.
    DumpOutcome dumpOnce(DumpRequest request, DumpParser& parser)
    {
        return dumpOnce(request, parser, 0);
    }

    // The links of the given interfaces into the parser (restarted for them), asked one by one:
    // what a link dump gives, when link changes come too fast for a whole dump. An interface
    // that has gone meanwhile is left out. False when the kernel could not be asked.
    bool linksOneByOne(std::span<const LinkStats> interfaces, DumpParser& parser);

private:
    DumpOutcome dumpOnce(DumpRequest request, DumpParser& parser, std::uint32_t index);
    // Reads the reply into the parser, datagram by datagram as the kernel makes them.
    DumpOutcome receive(std::uint32_t sequence, std::uint32_t portId, DumpParser& parser);

    MnlSocket socket_;
    // One datagram at a time: each is parsed as it arrives, so that a dump of thousands of
    // interfaces never holds its megabytes of reply at once, and the bytes parsed are still in
    // the processor's cache. Not zeroed: every byte read was received.
    std::unique_ptr<std::uint32_t[]> buffer_;
    DumpParser single_;  // the reply of one OneLink request
    std::uint32_t sequence_;
};

// The parser that reads a request's reply.
DumpParser parserFor(DumpRequest request);

// Tells which of the link and address tables may have changed since the last call: the kernel
// announces every change to the subscribed socket, so a dump stays good until one arrives.
class ChangeWatch {
public:
    ChangeWatch();
    // The tables a change was announced for since the last call; both when announcements were
    // lost, or when there is no watch. A link's change counts for the addresses too: a deleted
    // link takes its own along.
    TableChanges changes();
    // False when the socket could not be opened or subscribed (no descriptors left, a sandbox
    // that refuses multicast groups): then nothing is ever announced.
    bool watching() const { return socket_ != nullptr; }

private:
    MnlSocket socket_;
};

}  // namespace brisvale::platform
