#include "Rtnetlink.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>

#include <fcntl.h>
#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace brisvale::platform {

namespace {

// The kernel fills dump datagrams up to 32 KiB; a larger one would come cut, which the
// receive call reports (MSG_TRUNC) and the dump then fails.
constexpr std::size_t ReceiveBufferBytes = 32768;
constexpr timeval ReceiveTimeout{2, 0};

std::atomic<std::uint64_t> attemptCount{0};
std::atomic<std::uint64_t> interruptedCount{0};

std::uint16_t replyType(DumpRequest request)
{
    switch (request) {
    case DumpRequest::Links:
    case DumpRequest::OneLink:
        return RTM_NEWLINK;
    case DumpRequest::LinkCounters:
        return RTM_NEWSTATS;
    case DumpRequest::IPv4Addresses:
        break;
    }
    return RTM_NEWADDR;
}

// Writes the dump request into the buffer; its header's length says how much was written.
nlmsghdr* putRequest(void* buffer, DumpRequest request, std::uint32_t sequence, std::uint32_t index)
{
    nlmsghdr* nlh = mnl_nlmsg_put_header(buffer);
    nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    nlh->nlmsg_seq = sequence;
    switch (request) {
    case DumpRequest::Links:
    case DumpRequest::OneLink: {
        nlh->nlmsg_type = RTM_GETLINK;
        auto* ifi = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ifinfomsg)));
        ifi->ifi_family = AF_UNSPEC;
        if (request == DumpRequest::OneLink) {
            // The acknowledgement ends the reply, as NLMSG_DONE ends a dump's.
            nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
            ifi->ifi_index = static_cast<int>(index);
        }
        // The IPv6 statistics of every link are most of a full dump's bytes, and no row holds them.
        mnl_attr_put_u32(nlh, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
        break;
    }
    case DumpRequest::LinkCounters: {
        nlh->nlmsg_type = RTM_GETSTATS;
        auto* ifsm =
            static_cast<if_stats_msg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(if_stats_msg)));
        ifsm->family = AF_UNSPEC;
        ifsm->filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
        break;
    }
    case DumpRequest::IPv4Addresses: {
        nlh->nlmsg_type = RTM_GETADDR;
        auto* ifa = static_cast<ifaddrmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ifaddrmsg)));
        ifa->ifa_family = AF_INET;
        break;
    }
    }
    return nlh;
}

}  // namespace

DumpCounts dumpCounts()
{
    return {attemptCount.load(std::memory_order_relaxed),
            interruptedCount.load(std::memory_order_relaxed)};
}

void MnlSocketClose::operator()(mnl_socket* socket) const
{
    mnl_socket_close(socket);
}

MnlSocket openRouteSocket(unsigned groups)
{
    MnlSocket socket(mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC));
    if (!socket || mnl_socket_bind(socket.get(), groups, MNL_SOCKET_AUTOPID) < 0)
        return {};
    return socket;
}

DumpParser parserFor(DumpRequest request)
{
    return DumpParser(replyType(request), 0, 0);
}

DumpChannel::DumpChannel()
    : buffer_(std::make_unique_for_overwrite<std::uint32_t[]>(ReceiveBufferBytes /
                                                              sizeof(std::uint32_t))),
      single_(parserFor(DumpRequest::OneLink)),
      sequence_(
          static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
}

DumpChannel::~DumpChannel() = default;

bool DumpChannel::dump(DumpRequest request, DumpParser& parser, int attempts)
{
    return retryInterrupted([&] { return dumpOnce(request, parser, 0); }, attempts);
}

bool DumpChannel::linksOneByOne(std::span<const LinkStats> interfaces, DumpParser& parser)
{
    parser.restart(0, 0);
    for (const LinkStats& interface : interfaces) {
        const DumpOutcome outcome = dumpOnce(DumpRequest::OneLink, single_, interface.index);
        if (outcome == DumpOutcome::Read && single_.links.size() == 1) {
            parser.links.push_back(std::move(single_.links.front()));
            continue;
        }
        if (outcome == DumpOutcome::Refused && single_.error() == ENODEV)
            continue;  // deleted since the interfaces were listed
        return false;
    }
    return true;
}

// A socket that a dump left in an unknown state (a reply partly read, a timeout) is closed, so
// that the rest of that reply never meets the next request.
DumpOutcome DumpChannel::dumpOnce(DumpRequest request, DumpParser& parser, std::uint32_t index)
{
    if (!socket_) {
        socket_ = openRouteSocket(0);
        if (!socket_)
            return DumpOutcome::Failed;
        // A kernel that never ends the dump must not stop the caller's thread for good.
        const int fd = mnl_socket_get_fd(socket_.get());
        if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &ReceiveTimeout, sizeof ReceiveTimeout) < 0) {
            socket_.reset();
            return DumpOutcome::Failed;
        }
    }

    const std::uint32_t sequence = ++sequence_;
    std::uint32_t requestBuffer[64] = {};
    const nlmsghdr* nlh = putRequest(requestBuffer, request, sequence, index);
    if (mnl_socket_sendto(socket_.get(), nlh, nlh->nlmsg_len) < 0) {
        socket_.reset();
        return DumpOutcome::Failed;
    }
    if (request != DumpRequest::OneLink)
        attemptCount.fetch_add(1, std::memory_order_relaxed);

    const DumpOutcome outcome = receive(sequence, mnl_socket_get_portid(socket_.get()), parser);
    if (outcome == DumpOutcome::Interrupted)
        interruptedCount.fetch_add(1, std::memory_order_relaxed);
    // An error reply ends the dump and leaves the socket clean; any other failure may not.
    if (outcome == DumpOutcome::Failed)
        socket_.reset();
    return outcome;
}

DumpOutcome DumpChannel::receive(std::uint32_t sequence, std::uint32_t portId, DumpParser& parser)
{
    parser.restart(sequence, portId);
    auto* const buffer = reinterpret_cast<std::byte*>(buffer_.get());
    for (;;) {
        const ssize_t received = mnl_socket_recvfrom(socket_.get(), buffer, ReceiveBufferBytes);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return DumpOutcome::Failed;
        const std::span<const std::byte> datagram(buffer, static_cast<std::size_t>(received));
        switch (parser.feed(datagram)) {
        case DumpProgress::More:
            if (endsReply(datagram, sequence, portId))
                return DumpOutcome::Failed;  // the reply ended without its end
            continue;
        case DumpProgress::Done:
            return DumpOutcome::Read;
        case DumpProgress::Interrupted:
            return DumpOutcome::Interrupted;
        case DumpProgress::KernelError:
            return DumpOutcome::Refused;
        case DumpProgress::Malformed:
            return DumpOutcome::Failed;
        }
    }
}

ChangeWatch::ChangeWatch() : socket_(openRouteSocket(0))
{
    if (!socket_)
        return;
    // Joined group by group, as a sandbox that refuses multicast groups sees it.
    for (int group : {RTNLGRP_LINK, RTNLGRP_IPV4_IFADDR}) {
        if (mnl_socket_setsockopt(socket_.get(), NETLINK_ADD_MEMBERSHIP, &group, sizeof group) <
            0) {
            socket_.reset();
            return;
        }
    }
    const int fd = mnl_socket_get_fd(socket_.get());
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        socket_.reset();
}

TableChanges ChangeWatch::changes()
{
    constexpr TableChanges Both{true, true};
    if (!socket_)
        return Both;
    const int fd = mnl_socket_get_fd(socket_.get());
    TableChanges seen;
    for (;;) {
        // Only the header is read: it tells the table, and MSG_TRUNC drops the rest while
        // giving the whole datagram's size.
        std::uint32_t head[sizeof(nlmsghdr) / sizeof(std::uint32_t)] = {};
        const ssize_t received = recv(fd, head, sizeof head, MSG_DONTWAIT | MSG_TRUNC);
        if (received >= 0) {
            const auto size = static_cast<std::size_t>(received);
            const TableChanges announced = announcedChanges(
                std::as_bytes(std::span(head)).first(std::min(size, sizeof head)), size);
            seen.links = seen.links || announced.links;
            seen.addresses = seen.addresses || announced.addresses;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return seen;
        // ENOBUFS: announcements were lost, so anything may have changed; drain the rest.
        seen = Both;
        if (errno != ENOBUFS)
            return Both;
    }
}

}  // namespace brisvale::platform
