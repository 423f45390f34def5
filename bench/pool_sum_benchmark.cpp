#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "dice/pool_sum.hpp"

namespace {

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

const std::vector<std::int64_t> counts = {1,          1000,       1000000,    805306368,
                                          1073741824, 1207959552, 1610612736, 2147483647};

}  // namespace

BENCHMARK(BM_PoolSum)
    ->ArgNames({"sides", "dice"})
    ->ArgsProduct({{4, 6, 8, 10, 12, 20}, counts})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
