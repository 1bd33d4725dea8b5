/*
 * Accumulates netlink bytes in one growing buffer. message() records where a message begins, and
 * each later append that goes through fixLength() rewrites that message's nlmsg_len, so the header
 * covers everything written so far. Headers and attributes are padded to NLMSG_ALIGNTO. Nests push
 * their start on a stack and get their nla_len only when endNest() closes them, so calls must pair
 * last-in first-out. Broken input comes from attribute()'s declaredLength, declareMessageLength()
 * and raw(), which leave lengths as written.
 */
#pragma once
// Builds rtnetlink datagrams byte by byte, so that tests can hand the parser whole dumps as
// well as broken ones.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <linux/netlink.h>

namespace brisvale::testing {

class NetlinkBuilder {
public:
    // Starts a message; later appends belong to it until the next one starts.
    NetlinkBuilder& message(std::uint16_t type, std::uint32_t sequence, std::uint32_t port,
                            std::uint16_t flags = NLM_F_MULTI)
    {
        // Pads the previous message's tail so this header starts aligned; messageStart_ is then
        // the offset fixLength() measures from.
        align();
        messageStart_ = bytes_.size();
        nlmsghdr header{};
        header.nlmsg_type = type;
        header.nlmsg_flags = flags;
        header.nlmsg_seq = sequence;
        header.nlmsg_pid = port;
        append(&header, sizeof header);
        // Sets nlmsg_len to the header's size alone, so a message without attributes is already
        // whole.
        fixLength();
        return *this;
    }

    template <typename Header>
    NetlinkBuilder& header(const Header& value)
    {
        append(&value, sizeof value);
        // Padding after the fixed header keeps the first attribute aligned and counts in the
        // message length.
        align();
        fixLength();
        return *this;
    }

    // An attribute whose declared length is the payload's, unless one is given.
    NetlinkBuilder& attribute(std::uint16_t type, const void* payload, std::size_t size,
                              int declaredLength = -1)
    {
        align();
        nlattr attr{};
        attr.nla_type = type;
        // By default nla_len is header plus payload without padding: a 5-byte payload gives 4 + 5
        // = 9, then align() adds 3 zero bytes. A negative declaredLength selects this default.
        attr.nla_len =
            static_cast<std::uint16_t>(declaredLength >= 0 ? declaredLength : NLA_HDRLEN + size);
        append(&attr, sizeof attr);
        append(payload, size);
        align();
        fixLength();
        return *this;
    }

    template <typename T>
    NetlinkBuilder& value(std::uint16_t type, const T& payload)
    {
        return attribute(type, &payload, sizeof payload);
    }

    NetlinkBuilder& text(std::uint16_t type, const std::string& payload)
    {
        // The size counts the terminating zero, so "eth0" is sent as 5 bytes.
        return attribute(type, payload.c_str(), payload.size() + 1);
    }

    NetlinkBuilder& beginNest(std::uint16_t type)
    {
        align();
        // The start offset is kept for endNest(); until then the nest's nla_len stays zero.
        nests_.push_back(bytes_.size());
        nlattr attr{};
        attr.nla_type = type;
        append(&attr, sizeof attr);
        fixLength();
        return *this;
    }

    NetlinkBuilder& endNest()
    {
        // Needs an open beginNest(); the length spans the nest header and everything appended
        // since, padding included.
        const std::size_t start = nests_.back();
        nests_.pop_back();
        const auto length = static_cast<std::uint16_t>(bytes_.size() - start);
        std::memcpy(bytes_.data() + start + offsetof(nlattr, nla_len), &length, sizeof length);
        return *this;
    }

    // Overwrites the current message's length field, e.g. to claim more than it holds.
    NetlinkBuilder& declareMessageLength(std::uint32_t length)
    {
        // Any later append that calls fixLength() overwrites this, so call it after the message's
        // last attribute.
        std::memcpy(bytes_.data() + messageStart_ + offsetof(nlmsghdr, nlmsg_len), &length,
                    sizeof length);
        return *this;
    }

    NetlinkBuilder& raw(const void* data, std::size_t size)
    {
        // Neither padded nor measured: the message length stays as it was until a later append
        // recomputes it.
        append(data, size);
        return *this;
    }

    const std::vector<std::byte>& bytes() const { return bytes_; }

    std::span<const std::byte> span() const { return bytes_; }

    // n must not exceed the buffer's size; used to hand the parser a cut-off dump.
    std::span<const std::byte> first(std::size_t n) const { return span().first(n); }

private:
    void append(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::byte*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }

    void align()
    {
        while (bytes_.size() % NLMSG_ALIGNTO != 0)
            bytes_.push_back(std::byte{0});
    }

    void fixLength()
    {
        // Measured from the header to the buffer's end, so attributes, nests and padding all
        // count.
        const auto length = static_cast<std::uint32_t>(bytes_.size() - messageStart_);
        std::memcpy(bytes_.data() + messageStart_ + offsetof(nlmsghdr, nlmsg_len), &length,
                    sizeof length);
    }

    std::vector<std::byte> bytes_;
    // Offset of the current message's header, 0 until message() is first called.
    std::size_t messageStart_ = 0;
    // Start offsets of the nests still open, innermost last.
    std::vector<std::size_t> nests_;
};

}  // namespace brisvale::testing
