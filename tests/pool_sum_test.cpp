#include "dice/pool_sum.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "dice/pool_checkpoints.hpp"
#include "dice/random_source.hpp"
#include "pool_sum_reference.hpp"
#include "program_texts.hpp"

namespace {

const std::uint32_t seeds[] = {1U, 0U, 0xffffffffU, 0x9e3779b9U};

constexpr std::uint64_t spacing = dice::checkpoint_spacing;
constexpr std::uint64_t half_spacing = spacing / 2U;
constexpr std::uint64_t cycle = dice::cycle_length;

// The state at `position` of the cycle that starts from the state 0.
std::uint32_t state_at(std::uint64_t position) {
    return dice::advance(0U, position);
}

TEST(AdvanceTest, LandsWhereSteppingOneByOneLands) {
    for (const std::uint32_t seed : seeds) {
        std::uint32_t stepped = seed;
        for (std::uint64_t steps = 0; steps <= 200000U; ++steps) {
            if (steps <= 300U || steps % 65536U == 0U || steps == 200000U) {
                ASSERT_EQ(dice::advance(seed, steps), stepped) << "seed " << seed << ", " << steps;
            }
            stepped =
                stepped * program_texts::generator_multiplier + program_texts::generator_increment;
        }
        // The generator's period is 2^32.
        EXPECT_EQ(dice::advance(seed, std::uint64_t{1} << 32U), seed);
        EXPECT_EQ(dice::advance(seed, (std::uint64_t{1} << 32U) + 7U), dice::advance(seed, 7U));
        EXPECT_EQ(dice::advance(dice::advance(seed, 123456789U), 987654321U),
                  dice::advance(seed, 123456789U + 987654321U));
    }
}

TEST(PositionOnCycleTest, CountsTheStepsFromTheOriginWhateverBit31Says) {
    std::vector<std::uint64_t> positions = {0U,           1U,           2U,        3U,
                                            half_spacing, spacing - 1U, spacing,   spacing + 1U,
                                            cycle / 2U,   cycle - 2U,   cycle - 1U};
    std::mt19937 random(13U);
    for (int i = 0; i < 200; ++i) {
        positions.push_back(random() % cycle);
    }
    for (const std::uint64_t position : positions) {
        const std::uint32_t state = state_at(position);
        EXPECT_EQ(dice::detail::position_on_cycle(state), position);
        EXPECT_EQ(dice::detail::position_on_cycle(state ^ 0x80000000U), position);
    }
    // One whole cycle comes back to the origin, modulo 2^31.
    EXPECT_EQ(state_at(cycle) & 0x7fffffffU, 0U);
    EXPECT_EQ(dice::detail::position_on_cycle(state_at(cycle)), 0U);
}

// The committed tables against the cycle walked draw by draw. The optimised build walks all of
// it, which proves every checkpoint (the first is 0, and each gap between two is walked); the
// unoptimised builds walk a sample of the gaps, the first and the last among them.
#if DICE_TESTS_OPTIMISED
constexpr std::uint32_t gap_stride = 1U;
#else
constexpr std::uint32_t gap_stride = 61U;
#endif

TEST(PoolCheckpointsTest, TablesHoldTheSumsOfTheCycleWalkedDrawByDraw) {
    std::vector<std::uint32_t> sides;
    for (const dice::checkpoint_table& table : dice::checkpoint_tables()) {
        sides.push_back(table.sides);
        EXPECT_EQ(dice::detail::rests_before(table, 0U), 0) << table.sides;
        // Each draw value comes 65536 times in one whole cycle.
        EXPECT_EQ(dice::detail::rests_before(table, cycle),
                  65536 * dice::rests_over_all_draws(table.sides))
            << table.sides;
    }
    EXPECT_EQ(sides, std::vector<std::uint32_t>({4U, 6U, 8U, 10U, 12U, 20U}));
    std::vector<std::uint32_t> gaps;
    for (std::uint32_t gap = 0; gap + 1U < dice::checkpoint_count; gap += gap_stride) {
        gaps.push_back(gap);
    }
    if (gaps.back() != dice::checkpoint_count - 2U) {
        gaps.push_back(dice::checkpoint_count - 2U);
    }
    for (const std::uint32_t gap : gaps) {
        const std::uint64_t from = std::uint64_t{gap} * spacing;
        const std::vector<std::int64_t> walked =
            pool_reference::rests_along(state_at(from), dice::checkpoint_spacing, sides);
        for (std::size_t die = 0; die < sides.size(); ++die) {
            const dice::checkpoint_table& table = dice::checkpoint_tables()[die];
            ASSERT_EQ(dice::detail::rests_before(table, from + spacing) -
                          dice::detail::rests_before(table, from),
                      walked[die])
                << table.sides << " sides, from checkpoint " << gap;
        }
    }
}

// The contract itself: the generator's own sum against roll_die on a twin generator.
TEST(PoolSumTest, SmallPoolsEqualRollDieCallsOnTheSameGenerator) {
    const std::int32_t sides_list[] = {1,  2,   3,  4,     6,     7,     8,       10,     12,
                                       20, 100, -6, 32767, 32768, 40000, INT_MAX, INT_MIN};
    const std::int32_t counts[] = {INT_MIN, -5, 0, 1, 2, 3, 64, 1000};
    for (const std::uint32_t seed : seeds) {
        for (const std::int32_t sides : sides_list) {
            for (const std::int32_t count : counts) {
                dice::linear_congruential_source pooled(seed);
                dice::linear_congruential_source one_by_one(seed);
                std::int64_t expected = 0;
                for (std::int32_t dicerolled = 0; dicerolled < count; ++dicerolled) {
                    expected += dice::roll_die(one_by_one, sides);
                }
                EXPECT_EQ(pooled.sum_of_dice(sides, count), expected)
                    << "seed " << seed << ", " << count << " dice of " << sides;
                EXPECT_EQ(pooled.state(), one_by_one.state())
                    << "seed " << seed << ", " << count << " dice of " << sides;
            }
        }
    }
}

// Every draw value against every kind of number of sides, through a one-die pool whose state
// steps onto that draw: the rests are found by multiplying instead of dividing.
TEST(PoolSumTest, EveryDrawGivesItsFaceForAnyNumberOfSides) {
    const std::int32_t sides_list[] = {2,     3,     5,     7,     20,    100,    1000,    4097,
                                       21845, 32767, 32768, 32769, 65536, 131071, INT_MAX, -7};
    for (std::uint32_t draw = 0; draw < 32768U; ++draw) {
        // One step back from a state whose bits 16..30 are the draw.
        const std::uint32_t before = dice::advance(draw << 16U, (std::uint64_t{1} << 32U) - 1U);
        for (const std::int32_t sides : sides_list) {
            std::uint32_t state = before;
            ASSERT_EQ(dice::sum_of_dice(state, sides, 1),
                      static_cast<std::int32_t>(draw) % sides + 1)
                << "draw " << draw << ", " << sides << " sides";
        }
    }
}

// Die by die, 0 sides would divide by zero; a pool of them counts each die as 1 instead and
// still takes one draw per die.
TEST(PoolSumTest, DiceOfNoSidesCountOneEachAndStillDraw) {
    for (const std::int32_t count : {1, 1000, 1 << 20}) {
        std::uint32_t state = 7U;
        EXPECT_EQ(dice::sum_of_dice(state, 0, count), count);
        EXPECT_EQ(state, dice::advance(7U, static_cast<std::uint64_t>(count)));
    }
}

// Checks pools of every size and sign the tables serve, and of one they do not, against one
// plain run from `seed` noted at each of `counts`.
void expect_plain_run_totals(std::uint32_t seed, std::vector<std::int32_t> counts) {
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (const pool_reference::checkpoint& point : pool_reference::draw_counts(seed, counts)) {
        for (const std::int32_t sides : {4, 6, 8, 10, 12, 20, -6, -20, 7}) {
            if (sides == 7 && point.count > (1 << 22)) {
                continue;  // die by die in the library too: the short runs are enough
            }
            std::uint32_t state = seed;
            ASSERT_EQ(dice::sum_of_dice(state, sides, point.count),
                      pool_reference::total_of(point, sides))
                << "from position " << dice::detail::position_on_cycle(seed) << ", " << point.count
                << " dice of " << sides;
            ASSERT_EQ(state, point.state) << point.count << " dice of " << sides;
        }
    }
}

// Positions where the pool's first or last draw meets something the method turns on: a
// checkpoint, the switch to the nearer checkpoint half way between two, the end of the cycle
// (the origin again), with a step either side. The pool from the state at position p reads
// positions p + 1 to p + count.
std::vector<std::uint64_t> edges_near(std::uint64_t checkpoint_index) {
    const std::uint64_t at = checkpoint_index * spacing;
    std::vector<std::uint64_t> edges = {at + 1U, at + half_spacing - 1U, at + half_spacing,
                                        at + half_spacing + 1U};
    if (at > 0U) {
        edges.push_back(at - 1U);
        edges.push_back(at);
    }
    return edges;
}

TEST(PoolSumTest, EqualsThePlainLoopWhereverAPoolStartsAndEndsOnAnEdge) {
    const std::uint64_t last = dice::checkpoint_count - 1U;  // the end of the cycle
    std::vector<std::uint64_t> edges;
    for (const std::uint64_t index : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{9},
                                      last - 1U, last, last + 1U, last + 9U}) {
        const std::vector<std::uint64_t> near = edges_near(index);
        edges.insert(edges.end(), near.begin(), near.end());
    }
    const std::uint64_t longest = std::uint64_t{1} << 22U;
    for (const std::uint64_t first : edges) {
        if (first < 1U || first > cycle) {
            continue;  // the first draw of a pool follows its state, somewhere on the cycle
        }
        // Around where pools stop being rolled die by die, too.
        std::vector<std::int32_t> counts = {static_cast<std::int32_t>(half_spacing),
                                            static_cast<std::int32_t>(half_spacing + 1U)};
        for (const std::uint64_t end : edges) {
            if (end > first && end - first <= longest) {
                counts.push_back(static_cast<std::int32_t>(end - first));
            }
        }
        expect_plain_run_totals(state_at(first - 1U), counts);
    }
}

// Two plain runs of 2^31 - 1 draws: one from the origin, the other from where the tables
// switch from the last checkpoint to the end of the cycle, so that it goes round the cycle's
// end at once and then meets every kind of edge again at the largest counts.
TEST(PoolSumTest, HugePoolsEqualOnePlainRun) {
    {
        const std::uint64_t first = 1U;
        std::vector<std::int32_t> counts = {(1 << 30) - 1, 1 << 30,     (1 << 30) + 1,
                                            1500000000,    INT_MAX - 1, INT_MAX};
        for (const std::uint64_t end : edges_near(4096U)) {
            counts.push_back(static_cast<std::int32_t>(end - first));
        }
        expect_plain_run_totals(state_at(first - 1U), counts);
    }
    {
        const std::uint64_t first = cycle - half_spacing;
        std::vector<std::int32_t> counts = {static_cast<std::int32_t>(half_spacing + 1U), 1 << 30,
                                            INT_MAX - 1, INT_MAX};
        for (const std::uint64_t index : {dice::checkpoint_count - 1U, dice::checkpoint_count,
                                          dice::checkpoint_count + 4000U}) {
            for (const std::uint64_t end : edges_near(index)) {
                counts.push_back(static_cast<std::int32_t>(end - first));
            }
        }
        expect_plain_run_totals(state_at(first - 1U), counts);
    }
}

// Pools from anywhere, of counts that the edges above do not single out.
TEST(PoolSumTest, RandomPoolsEqualThePlainLoop) {
    std::mt19937 random(20261212U);
    for (int pool = 0; pool < 60; ++pool) {
        const auto seed = static_cast<std::uint32_t>(random());
        const auto count = static_cast<std::int32_t>(random() % (std::uint32_t{1} << 21U));
        for (const std::int32_t sides : {6, 20}) {
            std::uint32_t plain_state = seed;
            const std::int64_t expected = pool_reference::plain_sum(plain_state, sides, count);
            std::uint32_t state = seed;
            ASSERT_EQ(dice::sum_of_dice(state, sides, count), expected)
                << "seed " << seed << ", " << count << " dice of " << sides;
            ASSERT_EQ(state, plain_state) << "seed " << seed << ", " << count << " dice";
        }
    }
}

}  // namespace
