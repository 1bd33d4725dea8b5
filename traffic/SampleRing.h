#pragma once
// The recent past of a traffic record: the figures of its last poll cycles, one slot per cycle,
// in a ring of fixed size, so that a long run costs no more memory than a short one. A slot that
// no sample filled (the record frozen or its adapter gone) is a gap, not a zero.

#include <array>
#include <bitset>
#include <cstddef>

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
        in_[newest] = in;
        out_[newest] = out;
        taken_.set(newest);
    }

    void Clear()
    {
        first_ = 0;
        size_ = 0;
        open_ = false;
    }

    std::size_t Size() const { return size_; }

    // Slot `ago` cycles before the newest (0: the newest); `ago` must lie below Size().
    Slot Back(std::size_t ago) const
    {
        const std::size_t at = position(size_ - 1 - ago);
        return {taken_.test(at), in_[at], out_[at]};
    }

private:
    std::size_t position(std::size_t index) const { return (first_ + index) % Capacity; }

    void push()
    {
        if (size_ == Capacity)
            first_ = position(1);
        else
            ++size_;
        taken_.reset(position(size_ - 1));
    }

    std::array<DWORD, Capacity> in_{};
    std::array<DWORD, Capacity> out_{};
    std::bitset<Capacity> taken_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    bool open_ = false;
};
