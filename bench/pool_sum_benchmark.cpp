#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dice/pool_sum.hpp"

namespace {

const std::vector<std::int64_t> counts = {1,          1000,       1000000,    805306368,
                                          1073741824, 1207959552, 1610612736, 2147483647};

// One pool per iteration, the generator carrying on from the last, as a run of the program does.
void BM_PoolSum(benchmark::State& state) {
    const auto sides = static_cast<std::int32_t>(state.range(0));
    const auto count = static_cast<std::int32_t>(state.range(1));
    std::uint32_t generator = 1U;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dice::sum_of_dice(generator, sides, count));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// The most a pool can cost: both of its ends half way between two checkpoints, so that each
// takes the longest walk from the nearer one.
void BM_PoolSumLongestWalks(benchmark::State& state) {
    const auto sides = static_cast<std::int32_t>(state.range(0));
    const std::uint64_t first = dice::cycle_length - dice::checkpoint_spacing / 2U;
    const std::uint32_t start = dice::advance(0U, first - 1U);
    for (auto _ : state) {
        std::uint32_t generator = start;
        benchmark::DoNotOptimize(dice::sum_of_dice(generator, sides, 1 << 30));
    }
}

// The yardstick: the C library's generator, die by die.
void BM_PlainRandLoop(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::int64_t total = 0;
        for (std::int32_t dicerolled = 0; dicerolled < count; ++dicerolled) {
            total += std::rand() % 6 + 1;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

}  // namespace

BENCHMARK(BM_PoolSum)
    ->ArgNames({"sides", "dice"})
    ->ArgsProduct({{4, 6, 8, 10, 12, 20}, counts})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolSumLongestWalks)
    ->ArgNames({"sides"})
    ->DenseRange(4, 12, 2)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);
// Beyond a million dice the loop takes seconds an iteration; scripts/bench times it whole.
BENCHMARK(BM_PlainRandLoop)
    ->ArgNames({"dice"})
    ->Arg(1)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
