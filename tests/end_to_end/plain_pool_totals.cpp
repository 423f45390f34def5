// The totals that the huge-pool session is checked against, die by die: pools rolled one
// after the other from a generator state, each printed on a line of its own, then the state
// after the last die, from which the session's later rolls follow.
//
// usage: plain_pool_totals STATE SIDES COUNT [SIDES COUNT...]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pool_sum_reference.hpp"

namespace {

template <typename Number>
bool parse(const char* text, Number& value) {
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t state = 0;
    if (argc < 4 || argc % 2 != 0 || !parse(argv[1], state)) {
        std::fputs("usage: plain_pool_totals STATE SIDES COUNT [SIDES COUNT...]\n", stderr);
        return 2;
    }
    for (int pool = 2; pool < argc; pool += 2) {
        std::int32_t sides = 0;
        std::int32_t count = 0;
        if (!parse(argv[pool], sides) || sides < 1 || !parse(argv[pool + 1], count)) {
            std::fprintf(stderr, "plain_pool_totals: not a pool: %s %s\n", argv[pool],
                         argv[pool + 1]);
            return 2;
        }
        const std::int64_t total = pool_reference::plain_sum(state, sides, count);
        std::printf("%lld\n", static_cast<long long>(total));
    }
    std::printf("%lu\n", static_cast<unsigned long>(state));
    return 0;
}
