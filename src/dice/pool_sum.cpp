#include "dice/pool_sum.hpp"

#include <algorithm>
#include <utility>

// Why a pool of any size costs about one die.
//
// A draw reads bits 16..30 of the state, so it depends only on the state modulo 2^31, and
// modulo 2^31 the generator is a full-period one (multiplier 1 mod 4, odd increment): a single
// cycle through all 2^31 values. Number its states by their distance from the origin, the
// state 0, and let P(k) be the sum of draw % sides over the states at positions 0 .. k-1. A
// pool of n < 2^31 dice from a state at position p reads the states at p+1 .. p+n, going at
// most once round the cycle, so it sums to n + P(p+1+n) - P(p+1), where past the cycle's length
// P goes on as P(2^31) + P(k - 2^31).
// - The position of a state is found bit by bit: 2^i steps keep the low i bits of a state and
//   flip bit i, so taking them or not, bit after bit, walks the origin onto the state.
// - P is kept at every 2^18th position for each die of the menu (pool_checkpoints.cpp), and
//   anywhere else taken from the nearer checkpoint with at most 2^17 plain steps.
// - Small pools and dice the menu never offers are simply rolled die by die.
namespace dice {

namespace {

// An affine map x -> mul * x + add modulo 2^32. Every power of the generator's step is one.
struct affine {
    std::uint32_t mul;
    std::uint32_t add;
};

// The step taken twice as often as `map`.
constexpr affine squared(affine map) {
    return affine{map.mul * map.mul, map.add * (map.mul + 1U)};
}

constexpr affine jump(std::uint64_t steps) {
    affine result{1U, 0U};
    for (affine power{lcg_multiplier, lcg_increment}; steps != 0U; power = squared(power)) {
        if ((steps & 1U) != 0U) {
            // Powers of one map commute, so the order of composition does not matter.
            result = affine{result.mul * power.mul, result.add * power.mul + power.add};
        }
        steps >>= 1U;
    }
    return result;
}

// Sum of draw % sides over `steps` states from `state` on, `state` itself included. A draw
// below 2^15 divided by n <= 2^15 is (draw * ceil(2^32 / n)) >> 32: the multiplier exceeds
// 2^32 / n by e / n with e < n, which adds draw * e / (n * 2^32) < 1 / n to draw / n, too
// little to reach the next whole number. This is exact, and faster than a division.
std::int64_t rests_from(std::uint32_t state, std::uint32_t steps, std::uint32_t sides) {
    // Every draw is below 32768, so it is its own rest for any more sides than that.
    const std::uint64_t divisor = std::min(sides, 32768U);
    const std::uint64_t reciprocal = ((std::uint64_t{1} << 32U) + divisor - 1U) / divisor;
    std::int64_t total = 0;
    for (; steps != 0U; --steps) {
        const std::uint64_t draw = draw_of(state);
        total += static_cast<std::int64_t>(draw - ((draw * reciprocal) >> 32U) * divisor);
        state = next_state(state);
    }
    return total;
}

using checkpoint_offsets =
    std::array<std::array<std::int32_t, checkpoint_count>, checkpoint_sides.size()>;

template <std::size_t... die>
std::array<checkpoint_table, sizeof...(die)> tables_over(const checkpoint_offsets& offsets,
                                                         std::index_sequence<die...> /*dice*/) {
    return {{checkpoint_table{checkpoint_step_tables[die].sides, offsets[die]}...}};
}

// The offsets added up from their steps, in place: the tables are too large for a stack.
struct added_up_checkpoints {
    checkpoint_offsets offsets{};
    std::array<checkpoint_table, checkpoint_sides.size()> tables =
        tables_over(offsets, std::make_index_sequence<checkpoint_sides.size()>());

    added_up_checkpoints() {
        for (std::size_t die = 0; die < checkpoint_sides.size(); ++die) {
            std::int32_t offset = 0;
            for (std::uint32_t index = 0; index < checkpoint_step_count; ++index) {
                offset += checkpoint_step_tables[die].steps[index];
                offsets[die][index + 1U] = offset;
            }
        }
    }
};

std::int64_t checkpoint_sum(const checkpoint_table& table, std::uint32_t index) {
    return checkpoint_line(table.sides, index) + table.offsets[index];
}

}  // namespace

const std::array<checkpoint_table, checkpoint_sides.size()>& checkpoint_tables() {
    // Once, on the first pool large enough to need them: some 50,000 additions.
    static const added_up_checkpoints added_up;
    return added_up.tables;
}

std::uint32_t advance(std::uint32_t state, std::uint64_t steps) {
    const affine map = jump(steps);
    return state * map.mul + map.add;
}

std::int64_t sum_of_dice(std::uint32_t& state, std::int32_t sides, std::int32_t count) {
    if (count <= 0) {
        return 0;
    }
    const std::uint32_t start = state;
    state = advance(start, static_cast<std::uint64_t>(count));
    // r % sides for r >= 0 is r % |sides| in C++.
    const std::uint32_t magnitude =
        sides < 0 ? 0U - static_cast<std::uint32_t>(sides) : static_cast<std::uint32_t>(sides);
    if (magnitude <= 1U) {
        return count;
    }
    const auto dice = static_cast<std::uint32_t>(count);
    const bool offered = std::find(checkpoint_sides.begin(), checkpoint_sides.end(), magnitude) !=
                         checkpoint_sides.end();
    if (!offered || dice <= checkpoint_spacing / 2U) {
        return count + rests_from(next_state(start), dice, magnitude);
    }
    const auto& tables = checkpoint_tables();
    const auto table = std::find_if(
        tables.begin(), tables.end(),
        [&](const checkpoint_table& candidate) { return candidate.sides == magnitude; });
    const std::uint64_t first = std::uint64_t{detail::position_on_cycle(start)} + 1U;
    return count + detail::rests_before(*table, first + dice) - detail::rests_before(*table, first);
}

namespace detail {

// Why 2^i steps keep the low i bits of a state and flip bit i: they multiply by a^(2^i), which
// is 1 mod 2^(i+2), and add c (a^(2^i) - 1) / (a - 1), which is 2^i times an odd number because
// (a^(2^i) - 1) / (a - 1) = (a + 1)(a^2 + 1)...(a^(2^(i-1)) + 1) is a product of i numbers that
// are 2 mod 4, and c is odd.
std::uint32_t position_on_cycle(std::uint32_t state) {
    std::uint32_t walked = cycle_origin;
    std::uint32_t position = 0;
    affine power{lcg_multiplier, lcg_increment};
    for (std::uint32_t bit = 1U; bit < (1U << 31U); bit <<= 1U, power = squared(power)) {
        if (((walked ^ state) & bit) != 0U) {
            walked = walked * power.mul + power.add;
            position |= bit;
        }
    }
    return position;
}

std::int64_t rests_before(const checkpoint_table& table, std::uint64_t position) {
    const std::uint64_t laps = position / cycle_length;
    const auto on_cycle = static_cast<std::uint32_t>(position % cycle_length);
    const std::uint32_t index = on_cycle >> checkpoint_spacing_bits;
    const std::uint32_t past = on_cycle % checkpoint_spacing;
    std::int64_t sum =
        static_cast<std::int64_t>(laps) * checkpoint_sum(table, checkpoint_count - 1U);
    if (past <= checkpoint_spacing / 2U) {
        const std::uint32_t checkpoint_state =
            advance(cycle_origin, std::uint64_t{index} << checkpoint_spacing_bits);
        sum += checkpoint_sum(table, index) + rests_from(checkpoint_state, past, table.sides);
    } else {
        sum += checkpoint_sum(table, index + 1U) -
               rests_from(advance(cycle_origin, on_cycle), checkpoint_spacing - past, table.sides);
    }
    return sum;
}

}  // namespace detail

}  // namespace dice
