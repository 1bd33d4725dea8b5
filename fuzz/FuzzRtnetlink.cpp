// Feeds the rtnetlink dump parser arbitrary datagrams, as the kernel's reply to a link dump, an
// IPv4 address dump or a statistics dump, and turns whatever it accepts into interface and
// address rows, and the statistics entries into links of their interfaces. Each datagram is also
// read as the reader reads it (whether it ends the reply) and as the change watch reads an
// announcement. In a mode of its own, the reading policy runs over made-up kernel answers.
//
// Input: one byte of mode (0x5A: the reading policy instead, see drivePolicy; else bit 3:
// statistics dump, else bit 0: address dump, else link dump; bit 1: datagrams at an odd address;
// bit 2: go on feeding after the end), the dump's sequence number and port id (4 bytes each,
// little-endian), then the datagrams, each a 2-byte little-endian length and that many bytes (cut
// to what is left).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <linux/rtnetlink.h>

#include "ReadingPolicy.h"
#include "RowsFromLinks.h"
#include "RtnetlinkParser.h"

namespace {

using namespace brisvale::platform;

struct Input {
    std::span<const std::uint8_t> data;

    std::uint32_t take(std::size_t bytes)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes && !data.empty(); ++i) {
            value |= std::uint32_t{data.front()} << (8 * i);
            data = data.subspan(1);
        }
        return value;
    }

    std::span<const std::uint8_t> takeBytes(std::size_t n)
    {
        n = std::min(n, data.size());
        const auto bytes = data.first(n);
        data = data.subspan(n);
        return bytes;
    }
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The code of the message that ends the dump in the datagram (its first NLMSG_DONE or
// NLMSG_ERROR of the dump's sequence and port), read here on its own: 0 for a NLMSG_DONE
// without one, none when no such message is whole in the datagram.
std::optional<int> endCode(std::span<const std::byte> datagram, std::uint32_t sequence,
                           std::uint32_t port)
{
    std::size_t offset = 0;
    while (datagram.size() - offset >= sizeof(nlmsghdr)) {
        nlmsghdr header{};
        std::memcpy(&header, datagram.data() + offset, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > datagram.size() - offset)
            return std::nullopt;
        if (header.nlmsg_seq == sequence && header.nlmsg_pid == port &&
            (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR)) {
            int code = 0;
            if (header.nlmsg_len >= NLMSG_LENGTH(sizeof code))
                std::memcpy(&code, datagram.data() + offset + NLMSG_HDRLEN, sizeof code);
            return code;
        }
        offset += std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), datagram.size() - offset);
    }
    return std::nullopt;
}

// The statistics entries matched against kept links of the same interfaces, kept in the
// opposite order of index: every entry is a link's, once, with its counters, or nothing is
// written and the outcome says why.
void matchEntries(std::span<const LinkStats> stats)
{
    std::set<std::uint32_t> indexes;
    bool everyCounter = true;
    for (const LinkStats& entry : stats) {
        indexes.insert(entry.index);
        everyCounter = everyCounter && entry.counters.has_value();
    }
    // A link per interface, as the kernel has them: each index once, here from the highest.
    constexpr std::uint64_t Untouched = 0xFEED;
    std::vector<LinkInfo> links;
    for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
        links.emplace_back();
        links.back().index = *index;
        links.back().counters.rxBytes = Untouched;
    }
    std::vector<std::uint32_t> byIndex(links.size());
    for (std::size_t i = 0; i < byIndex.size(); ++i)
        byIndex[i] = static_cast<std::uint32_t>(links.size() - 1 - i);

    const CounterMatch match = matchCounters(stats, links, byIndex);
    if (indexes.size() != stats.size())
        check(match == CounterMatch::OtherInterfaces);  // an interface twice
    else
        check(match == (everyCounter ? CounterMatch::Matched : CounterMatch::WithoutCounters));
    for (const LinkInfo& link : links) {
        if (match != CounterMatch::Matched) {
            check(link.counters.rxBytes == Untouched);
            continue;
        }
        const auto entry = std::find_if(stats.begin(), stats.end(),
                                        [&](const LinkStats& e) { return e.index == link.index; });
        check(entry != stats.end() && entry->counters->rxBytes == link.counters.rxBytes);
    }
}

void makeRows(const DumpParser& parser)
{
    for (const LinkInfo& link : parser.links) {
        check(link.name.find('\0') == std::string::npos);
        LinkDetails details;
        details.speed = speedFromMbps(link.counters.rxErrors);
        details.description = describeLink(HardwareName{}, link.name, link.kind, link.type);
        check(details.description.size() < MAXLEN_IFDESCR);
        // Each row on its own allocation: a write past it is seen.
        auto row = std::make_unique<MIB_IFROW>();
        fillIfRow(link, details, *row);
        check(row->dwIndex == link.index);
        check(row->dwPhysAddrLen <= MAXLEN_PHYSADDR);
        check(row->dwDescrLen <= MAXLEN_IFDESCR);
    }
    for (const LinkStats& entry : parser.stats) {
        if (!entry.counters)
            continue;
        LinkInfo link;
        link.counters = *entry.counters;
        MIB_IFROW row;
        fillIfRow(link, LinkDetails{}, row);
        check(row.dwInOctets == static_cast<DWORD>(entry.counters->rxBytes));
    }
    matchEntries(parser.stats);
    std::vector<AddrInfo> addresses = parser.addresses;
    for (const AddrInfo& address : addresses) {
        check(address.prefixLength <= 32);
        (void)makeAddrRow(address);
    }
    sortByAddress(addresses);
}

constexpr std::uint32_t PolicyMode = 0x5A;

// The reading policy driven by the input instead of a kernel: each call takes a byte (bit 0: a
// fill call; bits 1-2: what the watch told; bits 3-5: tenths of a second since the last call),
// then a byte for what each step it names saw, until it answers or fails.
void drivePolicy(Input& input)
{
    // Three readings at most, each of at most every dump attempt of every step, a look at the
    // watch, and the answer.
    constexpr int MaxSteps = ReadingsUntilAtRest * (2 * DumpAttempts + LinkDumpAttempts + 2) + 1;
    ReadingPolicy policy(ReadingClock::time_point{});
    bool countersRefused = false;
    while (!input.data.empty()) {
        const std::uint32_t call = input.take(1);
        const bool fill = (call & 1) != 0;
        const auto news = static_cast<WatchNews>(((call >> 1) & 3) % 3);
        const bool kept = policy.keptForFill();
        Step step = policy.begin(fill, news);
        // Answered without a reading only by a fill call from its size call's reading.
        if (step == Step::Answer)
            check(fill && kept && news != WatchNews::LinksChanged);
        Step last = step;
        WatchNews lastNews = WatchNews::Quiet;
        int steps = 1;
        while (step != Step::Answer && step != Step::Fail) {
            check(++steps <= MaxSteps);
            // The counters are read only into links that are current, and never again once a
            // statistics dump was refused.
            if (step == Step::ReadCounters)
                check(policy.linksCurrent() && !countersRefused);
            const std::uint32_t answer = input.take(1);  // 0 once the input ends: Read, Quiet
            last = step;
            if (step == Step::LookAtWatch) {
                lastNews = static_cast<WatchNews>(answer % 3);
                step = policy.afterWatch(lastNews);
            } else {
                const auto seen = static_cast<Seen>(answer % 6);
                countersRefused = countersRefused ||
                                  (step == Step::ReadCounters && seen == Seen::Refused) ||
                                  (step == Step::ListInterfaces && seen == Seen::Refused);
                step = policy.next(seen);
            }
        }
        if (step == Step::Fail)
            check(!policy.linksCurrent());
        // A reading after which changes were announced, or without a watch, is not current.
        if (step == Step::Answer && last == Step::LookAtWatch && lastNews != WatchNews::Quiet)
            check(!policy.linksCurrent());
        if (step == Step::Answer && !fill)
            policy.keepForFill();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input{{data, size}};
    const std::uint32_t mode = input.take(1);
    if (mode == PolicyMode) {
        drivePolicy(input);
        return 0;
    }
    const std::uint32_t sequence = input.take(4);
    const std::uint32_t port = input.take(4);
    DumpParser parser(mode & 8   ? RTM_NEWSTATS
                      : mode & 1 ? RTM_NEWADDR
                                 : RTM_NEWLINK,
                      sequence, port);
    const std::size_t shift = mode & 2 ? 1 : 0;

    DumpProgress progress = DumpProgress::More;
    bool finished = false;
    while (!input.data.empty()) {
        const auto bytes = input.takeBytes(input.take(2));
        // Exactly as long as the datagram, so that a read past its end is seen.
        std::vector<std::byte> datagram(shift + bytes.size());
        if (!bytes.empty())
            std::memcpy(datagram.data() + shift, bytes.data(), bytes.size());
        const auto received = std::span<const std::byte>(datagram).subspan(shift);
        progress = parser.feed(received);
        // The reader stops receiving where endsReply says: never before the parser is done
        // with the reply, always where it ended.
        const bool ends = endsReply(received, sequence, port);
        if (!finished) {
            if (progress == DumpProgress::More)
                check(!ends);
            if (progress == DumpProgress::Done || progress == DumpProgress::Interrupted ||
                progress == DumpProgress::KernelError)
                check(ends);
        }
        // The same bytes as an announcement: the addresses may always have changed, and a
        // change of the addresses alone is told by one address message.
        const TableChanges announced = announcedChanges(
            received.first(std::min(received.size(), sizeof(nlmsghdr))), received.size());
        check(announced.addresses);
        if (!announced.links) {
            nlmsghdr header{};
            std::memcpy(&header, received.data(), sizeof header);
            check(header.nlmsg_type == RTM_NEWADDR || header.nlmsg_type == RTM_DELADDR);
            check(header.nlmsg_len <= received.size());
        }
        if (progress == DumpProgress::KernelError)
            check(parser.error() > 0);
        // A dump read whole ended with a code of zero: one the kernel ended with an error is
        // never taken for the table.
        if (!finished && (progress == DumpProgress::Done || progress == DumpProgress::Interrupted))
            check(endCode(std::span(datagram).subspan(shift), sequence, port) == 0);
        // Nothing is taken once the dump has ended.
        check(!finished || progress == DumpProgress::Malformed);
        finished = finished || progress == DumpProgress::Done ||
                   progress == DumpProgress::Interrupted || progress == DumpProgress::KernelError;
        // The reader stops at the first answer other than More; the parser must refuse what
        // follows all the same.
        if (progress != DumpProgress::More && !input.data.empty() && (mode & 4) == 0)
            break;
    }
    makeRows(parser);
    // Ready for another dump: nothing of this one is left.
    parser.restart(sequence + 1, port);
    check(parser.links.empty() && parser.addresses.empty() && parser.stats.empty() &&
          parser.error() == 0);
    return 0;
}
