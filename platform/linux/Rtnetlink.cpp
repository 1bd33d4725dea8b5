#include "Rtnetlink.h"

#include <atomic>
#include <cerrno>
#include <chrono>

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
        return RTM_NEWLINK;
    case DumpRequest::LinkCounters:
        return RTM_NEWSTATS;
    case DumpRequest::IPv4Addresses:
        break;
    }
    return RTM_NEWADDR;
}

// Writes the dump request into the buffer; its header's length says how much was written.
nlmsghdr* putRequest(void* buffer, DumpRequest request, std::uint32_t sequence)
{
    nlmsghdr* nlh = mnl_nlmsg_put_header(buffer);
    nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    nlh->nlmsg_seq = sequence;
    switch (request) {
    case DumpRequest::Links: {
        nlh->nlmsg_type = RTM_GETLINK;
        auto* ifi = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ifinfomsg)));
        ifi->ifi_family = AF_UNSPEC;
        // The IPv6 statistics of every link are most of a full dump's bytes, and no row holds them.
        mnl_attr_put_u32(nlh, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
        break;
    }
    case DumpRequest::LinkCounters: {
        nlh->nlmsg_type = RTM_GETSTATS;
        auto* ifsm = static_cast<if_stats_msg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(if_stats_msg)));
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
    return {attemptCount.load(std::memory_order_relaxed), interruptedCount.load(std::memory_order_relaxed)};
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
    : buffer_(ReceiveBufferBytes / sizeof(std::uint32_t)),
      sequence_(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
}

DumpChannel::~DumpChannel() = default;

bool DumpChannel::dump(DumpRequest request, DumpParser& parser)
{
    refused_ = false;
    return retryInterrupted([&] { return dumpOnce(request, parser); });
}

// A socket that a dump left in an unknown state (a reply partly read, a timeout) is closed, so
// that the rest of that reply never meets the next request.
DumpOutcome DumpChannel::dumpOnce(DumpRequest request, DumpParser& parser)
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
    const nlmsghdr* nlh = putRequest(requestBuffer, request, sequence);
    if (mnl_socket_sendto(socket_.get(), nlh, nlh->nlmsg_len) < 0) {
        socket_.reset();
        return DumpOutcome::Failed;
    }
    attemptCount.fetch_add(1, std::memory_order_relaxed);

    parser.restart(sequence, mnl_socket_get_portid(socket_.get()));
    for (;;) {
        const ssize_t received = mnl_socket_recvfrom(socket_.get(), buffer_.data(), ReceiveBufferBytes);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0) {
            socket_.reset();
            return DumpOutcome::Failed;
        }
        const auto bytes = std::as_bytes(std::span(buffer_)).first(static_cast<std::size_t>(received));
        switch (parser.feed(bytes)) {
        case DumpProgress::More:
            continue;
        case DumpProgress::Done:
            return DumpOutcome::Read;
        case DumpProgress::Interrupted:
            interruptedCount.fetch_add(1, std::memory_order_relaxed);
            return DumpOutcome::Interrupted;
        case DumpProgress::KernelError:
            refused_ = true;  // the error reply ended the dump: the socket is clean
            return DumpOutcome::Failed;
        case DumpProgress::Malformed:
            socket_.reset();
            return DumpOutcome::Failed;
        }
    }
}

ChangeWatch::ChangeWatch() : socket_(openRouteSocket(RTMGRP_LINK | RTMGRP_IPV4_IFADDR))
{
    if (socket_) {
        const int fd = mnl_socket_get_fd(socket_.get());
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
            socket_.reset();
    }
}

TableChanges ChangeWatch::changes()
{
    constexpr TableChanges both{true, true};
    if (!socket_)
        return both;
    const int fd = mnl_socket_get_fd(socket_.get());
    TableChanges seen;
    for (;;) {
        // Only the header is read: it tells the table, and MSG_TRUNC drops the rest.
        nlmsghdr header{};
        const ssize_t received = recv(fd, &header, sizeof header, MSG_DONTWAIT | MSG_TRUNC);
        if (received >= 0) {
            const bool single = static_cast<std::size_t>(received) >= sizeof header &&
                                NLMSG_ALIGN(header.nlmsg_len) >= static_cast<std::size_t>(received);
            const bool address = header.nlmsg_type == RTM_NEWADDR || header.nlmsg_type == RTM_DELADDR;
            seen.addresses = true;
            if (!single || !address)
                seen.links = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return seen;
        // ENOBUFS: announcements were lost, so anything may have changed; drain the rest.
        seen = both;
        if (errno != ENOBUFS)
            return both;
    }
}

}  // namespace brisvale::platform
