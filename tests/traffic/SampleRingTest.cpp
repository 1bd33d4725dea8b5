#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "SampleRing.h"

namespace {

// What the ring must show: every slot as it was filled, the oldest dropped past the capacity.
class ReferenceRing {
public:
    void advance()
    {
        push();
        open_ = true;
    }
    void take(DWORD in, DWORD out)
    {
        if (!open_)
            push();
        open_ = false;
        slots_.back() = {true, in, out};
    }
    void clear()
    {
        slots_.clear();
        open_ = false;
    }
    const std::deque<brisvale::traffic::SampleRing::Slot>& slots() const { return slots_; }

private:
    void push()
    {
        slots_.push_back({false, 0, 0});
        if (slots_.size() > brisvale::traffic::SampleRing::Capacity)
            slots_.pop_front();
    }
    std::deque<brisvale::traffic::SampleRing::Slot> slots_;
    bool open_ = false;
};

void expectSame(const brisvale::traffic::SampleRing& ring, const ReferenceRing& reference, int step)
{
    const auto& slots = reference.slots();
    ASSERT_EQ(ring.size(), slots.size()) << "step " << step;
    for (std::size_t ago = 0; ago < slots.size(); ++ago) {
        const brisvale::traffic::SampleRing::Slot want = slots[slots.size() - 1 - ago];
        const brisvale::traffic::SampleRing::Slot got = ring.back(ago);
        ASSERT_EQ(got.taken, want.taken) << "step " << step << ", " << ago << " ago";
        ASSERT_EQ(got.in, want.in) << "step " << step << ", " << ago << " ago";
        ASSERT_EQ(got.out, want.out) << "step " << step << ", " << ago << " ago";
    }
}

// Long idle stretches, bursts of traffic, gaps, lone samples and clears, in runs long enough to
// wrap the ring several times and to let the figures of a burst leave it again. The graph holds a
// copy of the ring it shows: a copy taken after each run, in whichever of its two forms the ring
// then keeps its figures, must go on showing that run's slots however the ring goes on.
TEST(SampleRing, ShowsEverySlotAsFilledWhateverTheMixOfIdleAndBusyCycles)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        brisvale::traffic::SampleRing ring;
        ReferenceRing reference;
        std::vector<std::pair<brisvale::traffic::SampleRing, ReferenceRing>> copies;
        int step = 0;
        for (int run = 0; run < 60; ++run) {
            const int kind = static_cast<int>(random() % 7);
            const int length = static_cast<int>(random() % 400);
            for (int i = 0; i < length; ++i, ++step) {
                ring.advance();
                reference.advance();
                DWORD in = 0;
                DWORD out = 0;
                switch (kind) {
                case 0:  // frozen or disconnected: the slot stays a gap
                    continue;
                case 1:  // busy
                    in = static_cast<DWORD>(random());
                    out = static_cast<DWORD>(random() % 3);
                    break;
                case 2:  // now and then a packet
                    in = random() % 50 == 0 ? 1 : 0;
                    break;
                case 6:  // often a packet: more figures than a short list holds, or about as many
                    out = random() % 5 == 0 ? static_cast<DWORD>(random()) : 0;
                    break;
                default:  // idle
                    break;
                }
                ring.take(in, out);
                reference.take(in, out);
            }
            if (kind == 5 && random() % 4 == 0) {
                ring.clear();
                reference.clear();
            } else if (kind == 4) {  // a sample without a cycle of its own
                ring.take(0, 0xFFFFFFFFu);
                reference.take(0, 0xFFFFFFFFu);
            }
            expectSame(ring, reference, step);
            if (testing::Test::HasFatalFailure())
                return;
            copies.emplace_back(ring, reference);
        }
        for (std::size_t run = 0; run < copies.size(); ++run) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", copy after run " << run);
            expectSame(copies[run].first, copies[run].second, step);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// A gap of many cycles opened at once shows as that many gaps opened one by one, however long
// it is, after a ring that keeps a few figures or one for every slot; the cycle after it draws on.
TEST(SampleRing, AGapOfManyCyclesIsThatManyGaps)
{
    for (const int busy : {3, 200}) {
        for (const std::uint64_t cycles : {1u, 2u, 3u, 299u, 300u, 301u, 3600u}) {
            SCOPED_TRACE(testing::Message() << busy << " busy cycles, a gap of " << cycles);
            brisvale::traffic::SampleRing ring;
            ReferenceRing reference;
            for (int i = 0; i < busy; ++i) {
                ring.advance();
                reference.advance();
                ring.take(static_cast<DWORD>(i + 1), 7);
                reference.take(static_cast<DWORD>(i + 1), 7);
            }
            ring.advance(cycles);
            for (std::uint64_t i = 0; i < cycles; ++i)
                reference.advance();
            expectSame(ring, reference, 0);
            ring.take(5, 6);
            reference.take(5, 6);
            ring.advance();
            reference.advance();
            ring.take(8, 9);
            reference.take(8, 9);
            expectSame(ring, reference, 1);
            EXPECT_TRUE(ring.holdsFigures());
        }
    }
}

TEST(SampleRing, KeepsFiguresOnlyWhileASlotHoldsOneAboveZero)
{
    brisvale::traffic::SampleRing ring;
    for (std::size_t i = 0; i < 2 * brisvale::traffic::SampleRing::Capacity; ++i) {
        ring.advance();
        ring.take(0, 0);
    }
    EXPECT_FALSE(ring.holdsFigures()) << "an idle record";

    ring.advance();
    ring.take(0, 1);
    for (std::size_t i = 1; i < brisvale::traffic::SampleRing::Capacity; ++i) {
        ring.advance();
        ring.take(0, 0);
    }
    EXPECT_TRUE(ring.holdsFigures()) << "the figure is the oldest slot";
    EXPECT_EQ(ring.back(brisvale::traffic::SampleRing::Capacity - 1).out, 1u);

    ring.advance();
    EXPECT_FALSE(ring.holdsFigures()) << "the figure has left the ring";
    EXPECT_EQ(ring.back(brisvale::traffic::SampleRing::Capacity - 1).out, 0u);

    ring.advance();
    ring.take(5, 0);
    ring.clear();
    EXPECT_FALSE(ring.holdsFigures()) << "cleared";
    EXPECT_EQ(ring.size(), 0u);
}

// A packet now and then costs a few bytes per figure, not the figures of every slot; a busy
// record's ring costs no more than the figures of every slot.
TEST(SampleRing, KeepsAFewFiguresInLittleRoom)
{
    const std::size_t everySlot = 2 * brisvale::traffic::SampleRing::Capacity * sizeof(DWORD);
    struct Case {
        const char* name;
        std::size_t figureEvery;  // cycles
        std::size_t atMost;  // bytes
    };
    for (const Case& test : {Case{"quiet", 30, everySlot / 4}, Case{"busy", 1, everySlot}}) {
        brisvale::traffic::SampleRing ring;
        for (std::size_t i = 0; i < 3 * brisvale::traffic::SampleRing::Capacity; ++i) {
            ring.advance();
            ring.take((i + 1) % test.figureEvery == 0 ? 1500 : 0, 0);
            ASSERT_LE(ring.figureBytes(), test.atMost) << test.name << ", cycle " << i;
        }
        EXPECT_EQ(ring.back(0).in, 1500u) << test.name;
    }
}

}  // namespace
