/*
 * Reference pool sums computed draw by draw over the program's generator, against which the faster
 * pool sum is tested. step and draw_of are the generator's update and draw; plain_sum steps before
 * reading, while rests_along reads before stepping, so it includes the given state's own draw.
 * draw_counts makes one long walk and records histograms at ascending counts, and total_of turns a
 * histogram back into a pool total for any number of sides.
 */
#include "pool_sum_reference.hpp"

#include "program_texts.hpp"

namespace pool_reference {

namespace {

// Unsigned 32-bit arithmetic wraps modulo 2^32, so no overflow handling is needed.
std::uint32_t step(std::uint32_t state) {
    return state * program_texts::generator_multiplier + program_texts::generator_increment;
}
std::int32_t draw_of(std::uint32_t state) {
    return static_cast<std::int32_t>((state >> program_texts::generator_shift) &
                                     program_texts::generator_mask);
}

}  // namespace

std::int64_t plain_sum(std::uint32_t& state, std::int32_t sides, std::int32_t count) {
    std::int64_t total = 0;
    for (std::int32_t dicerolled = 0; dicerolled < count; ++dicerolled) {
        state = step(state);
        // Each die is rolled by stepping first and then reading the new state, the same order
        // roll_die is tested against.
        total += draw_of(state) % sides + 1;
    }
    return total;
}

std::vector<std::int64_t> rests_along(std::uint32_t state, std::uint32_t steps,
                                      const std::vector<std::uint32_t>& sides) {
    // One rest per draw value and die, looked up, so that one walk serves every die; the rests
    // of one draw lie side by side.
    const std::size_t dice = sides.size();
    // 32768 draw values times the number of dice; rows are indexed draw * dice + die.
    std::vector<std::uint32_t> rests(32768U * dice);
    for (std::uint32_t draw = 0; draw < 32768U; ++draw) {
        for (std::size_t die = 0; die < dice; ++die) {
            rests[draw * dice + die] = draw % sides[die];
        }
    }
    std::vector<std::int64_t> sums(dice, 0);
    for (std::uint32_t taken = 0; taken < steps; ++taken) {
        // The draw of the current state is read before stepping, which is why a pool starting one
        // step earlier reads these same draws.
        const std::uint32_t* rests_of_draw =
            &rests[static_cast<std::size_t>(draw_of(state)) * dice];
        for (std::size_t die = 0; die < dice; ++die) {
            sums[die] += rests_of_draw[die];
        }
        state = step(state);
    }
    return sums;
}

std::vector<checkpoint> draw_counts(std::uint32_t seed, const std::vector<std::int32_t>& counts) {
    std::vector<checkpoint> points;
    std::vector<std::uint32_t> times(32768U, 0U);
    std::uint32_t state = seed;
    std::int32_t drawn = 0;
    for (const std::int32_t count : counts) {
        // `drawn` survives between counts, so the walk continues from the last checkpoint rather
        // than restarting; this is why counts must ascend.
        for (; drawn < count; ++drawn) {
            state = step(state);
            ++times[static_cast<std::size_t>(draw_of(state))];
        }
        // Each checkpoint receives its own copy of the histogram as it stood at that count.
        points.push_back(checkpoint{count, state, times});
    }
    return points;
}

std::int64_t total_of(const checkpoint& point, std::int32_t sides) {
    std::int64_t total = 0;
    for (std::int32_t draw = 0; draw < 32768; ++draw) {
        // The widening happens before the multiplication, because a count near 2^31 times a face
        // of up to 20 would overflow 32 bits.
        total += static_cast<std::int64_t>(point.times_drawn[static_cast<std::size_t>(draw)]) *
                 (draw % sides + 1);
    }
    return total;
}

}  // namespace pool_reference
