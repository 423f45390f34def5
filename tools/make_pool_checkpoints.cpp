// Writes src/dice/pool_checkpoints.cpp to standard output: the checkpoint tables of the pool
// sum, found by walking the generator's whole cycle once. Build it optimised and run
//     build/release/tools/make_pool_checkpoints > src/dice/pool_checkpoints.cpp
// (about 5 seconds of one core). It needs only the headers, so it builds even when the tables
// do not.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dice/pool_checkpoints.hpp"
#include "dice/pool_sum.hpp"

namespace {

constexpr std::size_t die_count = dice::checkpoint_sides.size();

}  // namespace

int main() {
    std::vector<std::uint8_t> rests(die_count * 32768U);
    for (std::size_t die = 0; die < die_count; ++die) {
        for (std::uint32_t draw = 0; draw < 32768U; ++draw) {
            rests[die * 32768U + draw] =
                static_cast<std::uint8_t>(draw % dice::checkpoint_sides[die]);
        }
    }
    std::vector<std::int32_t> offsets(die_count * dice::checkpoint_count);
    std::int64_t sums[die_count] = {};
    std::uint32_t state = dice::cycle_origin;
    for (std::uint32_t index = 0; index < dice::checkpoint_count; ++index) {
        for (std::size_t die = 0; die < die_count; ++die) {
            const std::int64_t offset =
                sums[die] - dice::checkpoint_line(dice::checkpoint_sides[die], index);
            if (offset < INT32_MIN || offset > INT32_MAX) {
                std::fprintf(stderr, "checkpoint %u of %u sides is off its line by %lld\n", index,
                             dice::checkpoint_sides[die], static_cast<long long>(offset));
                return 1;
            }
            offsets[die * dice::checkpoint_count + index] = static_cast<std::int32_t>(offset);
        }
        if (index + 1U == dice::checkpoint_count) {
            break;
        }
        for (std::uint32_t step = 0; step < dice::checkpoint_spacing; ++step) {
            const std::uint32_t draw = dice::draw_of(state);
            for (std::size_t die = 0; die < die_count; ++die) {
                sums[die] += rests[die * 32768U + draw];
            }
            state = dice::next_state(state);
        }
    }

    std::printf(
        "// Made by tools/make_pool_checkpoints.cpp: do not edit. tests/pool_sum_test.cpp proves "
        "every\n// number against the generator.\n"
        "#include \"dice/pool_checkpoints.hpp\"\n\nnamespace dice {\n\nnamespace {\n");
    for (std::size_t die = 0; die < die_count; ++die) {
        std::printf("\nconstexpr std::array<std::int16_t, checkpoint_step_count> steps_%u = {",
                    dice::checkpoint_sides[die]);
        for (std::uint32_t index = 0; index < dice::checkpoint_step_count; ++index) {
            const std::int32_t step = offsets[die * dice::checkpoint_count + index + 1U] -
                                      offsets[die * dice::checkpoint_count + index];
            if (step < INT16_MIN || step > INT16_MAX) {
                std::fprintf(stderr, "checkpoint %u of %u sides is %d off the one before\n",
                             index + 1U, dice::checkpoint_sides[die], step);
                return 1;
            }
            std::printf("%s%d,", index % 10U == 0U ? "\n    " : "", step);
            if (index % 10U != 9U && index + 1U != dice::checkpoint_step_count) {
                std::printf(" ");
            }
        }
        std::printf("\n};\n");
    }
    std::printf("\n}  // namespace\n\n");
    std::printf(
        "const std::array<checkpoint_steps, checkpoint_sides.size()> checkpoint_step_tables = "
        "{{\n");
    for (std::size_t die = 0; die < die_count; ++die) {
        std::printf("    {%uU, steps_%u},\n", dice::checkpoint_sides[die],
                    dice::checkpoint_sides[die]);
    }
    std::printf("}};\n\n}  // namespace dice\n");
    return 0;
}
