#include "dice/random_source.hpp"

#include <ctime>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "dice/pool_sum.hpp"

namespace dice {

std::int64_t random_source::sum_of_dice(std::int32_t sides, std::int32_t count) {
    std::int64_t total = 0;
    for (std::int32_t dicerolled = 0; dicerolled < count; ++dicerolled) {
        total += roll_die(*this, sides);
    }
    return total;
}

std::uint32_t seed_from_time(std::int64_t seconds) {
    return static_cast<std::uint32_t>(seconds);
}

namespace {

std::int64_t clock_seconds() {
#ifdef __EMSCRIPTEN__
    // The web page's time_t is 32 bits wide; the browser's own clock, milliseconds in a
    // double, reaches far past 2038.
    return static_cast<std::int64_t>(emscripten_date_now() / 1000.0);
#else
    // A 32-bit clock ends in 2038 (cmake/compiler_settings.cmake asks 32-bit Linux for 64 bits).
    static_assert(sizeof(std::time_t) >= sizeof(std::int64_t), "the clock must reach past 2038");
    return static_cast<std::int64_t>(std::time(nullptr));
#endif
}

}  // namespace

void linear_congruential_source::seed_from_clock() {
    seed(seed_from_time(clock_seconds()));
}

std::int64_t linear_congruential_source::sum_of_dice(std::int32_t sides, std::int32_t count) {
    return dice::sum_of_dice(state_, sides, count);
}

std::int32_t roll_die(random_source& source, std::int32_t sides) {
    return source.next_draw() % sides + 1;
}

}  // namespace dice
