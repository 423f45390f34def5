#pragma once

#include <array>
#include <cstdint>
#include <span>

// The checkpoints along the generator's cycle that make a pool's cost independent of its size
// (pool_sum.cpp says how). pool_checkpoints.cpp is made by tools/make_pool_checkpoints.cpp and
// proven by tests/pool_sum_test.cpp.
namespace dice {

// The cycle of the state modulo 2^31, which is all that a draw reads.
inline constexpr std::uint64_t cycle_length = std::uint64_t{1} << 31U;
// Where the positions along the cycle are counted from, and so where the tables start.
inline constexpr std::uint32_t cycle_origin = 0U;

inline constexpr unsigned checkpoint_spacing_bits = 18U;
inline constexpr std::uint32_t checkpoint_spacing = 1U << checkpoint_spacing_bits;
// Both ends of the cycle have one.
inline constexpr std::uint32_t checkpoint_count =
    static_cast<std::uint32_t>(cycle_length / checkpoint_spacing) + 1U;

// The dice that the menu offers, each with a table.
inline constexpr std::array<std::uint32_t, 6> checkpoint_sides = {4U, 6U, 8U, 10U, 12U, 20U};

// The sum of draw % sides over the 32768 draw values.
constexpr std::int64_t rests_over_all_draws(std::uint32_t sides) {
    const std::int64_t whole_rounds = 32768 / sides;
    const std::int64_t left_over = 32768 % sides;
    return whole_rounds * (std::int64_t{sides} * (sides - 1) / 2) + left_over * (left_over - 1) / 2;
}

// Over the whole cycle each draw value comes 65536 times, so the sums grow on average by the
// mean rest per position: this line. At a checkpoint it is a whole number, because the spacing
// is a multiple of the 32768 draw values.
constexpr std::int64_t checkpoint_line(std::uint32_t sides, std::uint32_t index) {
    return std::int64_t{index} * (checkpoint_spacing / 32768U) * rests_over_all_draws(sides);
}

// For one die: the sum of draw % sides over positions [0, k * spacing) of the cycle for each
// checkpoint k, less checkpoint_line, which leaves numbers that fit 32 bits.
struct checkpoint_table {
    std::uint32_t sides;
    std::span<const std::int32_t, checkpoint_count> offsets;
};

// The tables, added up from their steps (below) the first time a pool asks for them.
const std::array<checkpoint_table, checkpoint_sides.size()>& checkpoint_tables();

// How the program carries a table: each checkpoint's offset less the one before it (the first
// is 0). The steps fit 16 bits where the offsets need 32, which halves the tables, the most of
// the program's bytes, which the web page carries before its first screen.
inline constexpr std::uint32_t checkpoint_step_count = checkpoint_count - 1U;

struct checkpoint_steps {
    std::uint32_t sides;
    std::span<const std::int16_t, checkpoint_step_count> steps;
};

extern const std::array<checkpoint_steps, checkpoint_sides.size()> checkpoint_step_tables;

}  // namespace dice
