#pragma once

#include <cstdint>

#include "dice/pool_checkpoints.hpp"

// Sums of dice drawn from the program's 32-bit linear congruential generator
//     state = state * 214013 + 2531011 (mod 2^32), draw = bits 16..30 of the new state,
// found from where the pool lies on the generator's cycle instead of die by die, so that a
// pool of up to 2147483647 dice costs about as much as one die, and is exact (pool_sum.cpp
// says why this works).
namespace dice {

inline constexpr std::uint32_t lcg_multiplier = 214013U;
inline constexpr std::uint32_t lcg_increment = 2531011U;

// One step of the generator: the state after `state`.
constexpr std::uint32_t next_state(std::uint32_t state) {
    return state * lcg_multiplier + lcg_increment;
}

// The draw, from 0 to 32767, that a freshly stepped state shows.
constexpr std::uint32_t draw_of(std::uint32_t state) {
    return (state >> 16U) & 0x7fffU;
}

// The state `steps` draws after `state`, in O(log steps).
std::uint32_t advance(std::uint32_t state, std::uint64_t steps);

// The total of `count` dice of `sides` sides drawn from `state`, each die being
// (draw % sides) + 1, and `state` moved on by `count` draws: exactly what `count` such dice
// in a row give. A count of 0 or less draws nothing and totals 0. A negative number of sides
// reduces like C++'s `%` does, by its magnitude. A die of 0 sides has no face (die by die it
// would divide by zero); here each such die counts 1 and still takes its draw.
std::int64_t sum_of_dice(std::uint32_t& state, std::int32_t sides, std::int32_t count);

namespace detail {

// How many steps the state modulo 2^31 is past the cycle's origin, the state 0.
std::uint32_t position_on_cycle(std::uint32_t state);

// The sum of draw % table.sides over the states at positions [0, position) of the cycle, the
// count going on round the cycle again past its length (position < 2 * cycle_length).
std::int64_t rests_before(const checkpoint_table& table, std::uint64_t position);

}  // namespace detail

}  // namespace dice
