#pragma once
// The recent past of a traffic record: the figures of its last poll cycles, one slot per cycle,
// in a ring of fixed size, so that a long run costs no more memory than a short one. A slot that
// no sample filled (the record frozen or its adapter gone) is a gap, not a zero.
//
// Most interfaces of a machine with many (a container host's virtual pairs) carry no traffic.
// The figures of a ring are kept only while one of its slots holds one above zero: an idle
// record's ring is a few dozen bytes instead of a few kilobytes.

#include <bitset>
#include <cstddef>
#include <vector>

#include "IPHLPAPI.h"

class TSampleRing {
public:
    // Five minutes of one-second cycles.
    static constexpr std::size_t Capacity = 300;

    struct Slot {
        bool Taken;  // false: a gap
        DWORD In;
        DWORD Out;
    };

    // Opens the slot of a new poll cycle, a gap until a sample fills it. The oldest slot goes
    // once the ring is full.
    void Advance()
    {
        push();
        open_ = true;
    }

    // The sample of the open slot; without one (no cycle opened a slot since the last sample),
    // the sample takes a slot of its own.
    void Take(DWORD in, DWORD out)
    {
        if (!open_)
            push();
        open_ = false;
        const std::size_t newest = position(size_ - 1);
        taken_.set(newest);
        if (in == 0 && out == 0 && figures_.empty())
            return;
        if (figures_.empty())
            figures_.assign(2 * Capacity, 0);
        figures_[2 * newest] = in;
        figures_[2 * newest + 1] = out;
        if (in != 0 || out != 0)
            sinceFigure_ = 0;
    }

    void Clear()
    {
        first_ = 0;
        size_ = 0;
        open_ = false;
        release();
    }

    std::size_t Size() const { return size_; }

    // Slot `ago` cycles before the newest (0: the newest); `ago` must lie below Size().
    Slot Back(std::size_t ago) const
    {
        const std::size_t at = position(size_ - 1 - ago);
        if (figures_.empty())
            return {taken_.test(at), 0, 0};
        return {taken_.test(at), figures_[2 * at], figures_[2 * at + 1]};
    }

    // Whether the ring keeps figures now: false while every slot is a gap or zero.
    bool HoldsFigures() const { return !figures_.empty(); }

private:
    std::size_t position(std::size_t index) const { return (first_ + index) % Capacity; }

    void push()
    {
        if (size_ == Capacity)
            first_ = position(1);
        else
            ++size_;
        const std::size_t newest = position(size_ - 1);
        taken_.reset(newest);
        if (figures_.empty())
            return;
        figures_[2 * newest] = 0;
        figures_[2 * newest + 1] = 0;
        // The slot that held the last figure above zero has just left the ring.
        if (++sinceFigure_ >= Capacity)
            release();
    }

    void release()
    {
        std::vector<DWORD>().swap(figures_);
        sinceFigure_ = 0;
    }

    // In and out of each slot side by side; empty while no slot holds a figure above zero.
    std::vector<DWORD> figures_;
    std::bitset<Capacity> taken_;
    std::size_t sinceFigure_ = 0;  // slots opened since the newest figure above zero
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    bool open_ = false;
};
