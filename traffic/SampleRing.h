#pragma once
// The recent past of a traffic record: the figures of its last poll cycles, one slot per cycle,
// in a ring of fixed size, so that a long run costs no more memory than a short one. A slot that
// no sample filled (the record frozen or its adapter gone) is a gap, not a zero.
//
// Most interfaces of a machine with many (a container host's virtual pairs) carry no traffic, or
// a packet now and then. A ring keeps the figures above zero of a few slots as a short list, and
// the figures of every slot only once it holds more of them: an idle record's ring is a few
// dozen bytes, a quiet one's a few hundred, a busy one's a few kilobytes.

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "IPHLPAPI.h"

namespace brisvale::traffic {

class SampleRing {
public:
    // Five minutes of one-second cycles.
    static constexpr std::size_t Capacity = 300;

    struct Slot {
        bool taken;  // false: a gap
        DWORD in;
        DWORD out;
    };

    // Opens the slot of a new poll cycle, a gap until a sample fills it. The oldest slot goes
    // once the ring is full.
    void advance()
    {
        push();
        open_ = true;
    }

    // Opens the slots of `cycles` poll cycles at once, gaps all: a stretch of time that no sample
    // can tell anything about, such as a suspend. The newest of them is open. More than the ring
    // holds leaves a ring of gaps.
    void advance(std::uint64_t cycles)
    {
        for (std::uint64_t i = 0; i < std::min<std::uint64_t>(cycles, Capacity); ++i)
            advance();
    }

    // The sample of the open slot; without one (no cycle opened a slot since the last sample),
    // the sample takes a slot of its own.
    void take(DWORD in, DWORD out)
    {
        if (!open_)
            push();
        open_ = false;
        const std::size_t newest = position(size_ - 1);
        taken_.set(newest);
        const bool figure = in != 0 || out != 0;
        if (figure && figures_.empty() && few_.size() - fewFirst_ == FewLimit)
            spread();
        if (!figures_.empty()) {
            figures_[2 * newest] = in;
            figures_[2 * newest + 1] = out;
        } else if (figure) {
            few_.push_back({pushed_ - 1, in, out});
        }
        if (figure)
            sinceFigure_ = 0;
    }

    void clear()
    {
        first_ = 0;
        size_ = 0;
        pushed_ = 0;
        open_ = false;
        release();
    }

    std::size_t size() const { return size_; }

    // Slot `ago` cycles before the newest (0: the newest); `ago` must lie below size().
    Slot back(std::size_t ago) const
    {
        const std::size_t at = position(size_ - 1 - ago);
        if (!figures_.empty())
            return {taken_.test(at), figures_[2 * at], figures_[2 * at + 1]};
        const std::uint64_t serial = pushed_ - 1 - ago;
        const auto found = std::lower_bound(
            few_.begin() + static_cast<std::ptrdiff_t>(fewFirst_), few_.end(), serial,
            [](const Figure& figure, std::uint64_t wanted) { return figure.serial < wanted; });
        if (found != few_.end() && found->serial == serial)
            return {taken_.test(at), found->in, found->out};
        return {taken_.test(at), 0, 0};
    }

    // Whether the ring keeps figures now: false while every slot is a gap or zero.
    bool holdsFigures() const { return !figures_.empty() || fewFirst_ < few_.size(); }

    // The bytes the ring keeps its figures in, besides itself.
    std::size_t figureBytes() const
    {
        return figures_.capacity() * sizeof(DWORD) + few_.capacity() * sizeof(Figure);
    }

private:
    // A figure above zero of the list, with the serial number of its slot.
    struct Figure {
        std::uint64_t serial;
        DWORD in;
        DWORD out;
    };
    // The figures the list takes before the ring keeps those of every slot.
    static constexpr std::size_t FewLimit = 48;

    std::size_t position(std::size_t index) const { return (first_ + index) % Capacity; }

    void push()
    {
        if (size_ == Capacity)
            first_ = position(1);
        else
            ++size_;
        ++pushed_;
        const std::size_t newest = position(size_ - 1);
        taken_.reset(newest);
        if (!figures_.empty()) {
            figures_[2 * newest] = 0;
            figures_[2 * newest + 1] = 0;
        } else {
            // The list's figures of slots that have left the ring go with them.
            const std::uint64_t oldest = pushed_ - size_;
            while (fewFirst_ < few_.size() && few_[fewFirst_].serial < oldest)
                ++fewFirst_;
            if (fewFirst_ == few_.size())
                release();
            else if (2 * fewFirst_ >= few_.size())
                dropLeft();
        }
        // The slot that held the last figure above zero has just left the ring.
        if (++sinceFigure_ >= Capacity)
            release();
    }

    // From the list to a figure for every slot.
    void spread()
    {
        figures_.assign(2 * Capacity, 0);
        const std::uint64_t oldest = pushed_ - size_;
        for (std::size_t i = fewFirst_; i < few_.size(); ++i) {
            const std::size_t at = position(static_cast<std::size_t>(few_[i].serial - oldest));
            figures_[2 * at] = few_[i].in;
            figures_[2 * at + 1] = few_[i].out;
        }
        std::vector<Figure>().swap(few_);
        fewFirst_ = 0;
    }

    void dropLeft()
    {
        few_.erase(few_.begin(), few_.begin() + static_cast<std::ptrdiff_t>(fewFirst_));
        fewFirst_ = 0;
    }

    void release()
    {
        std::vector<DWORD>().swap(figures_);
        std::vector<Figure>().swap(few_);
        fewFirst_ = 0;
        sinceFigure_ = 0;
    }

    // In and out of each slot side by side; empty while the list holds the figures.
    std::vector<DWORD> figures_;
    // The figures above zero of the slots in the ring from fewFirst_ on, oldest first, while
    // figures_ is empty.
    std::vector<Figure> few_;
    std::size_t fewFirst_ = 0;
    std::bitset<Capacity> taken_;
    std::size_t sinceFigure_ = 0;  // slots opened since the newest figure above zero
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    std::uint64_t pushed_ = 0;  // slots opened since the ring was made or cleared
    bool open_ = false;
};

}  // namespace brisvale::traffic
