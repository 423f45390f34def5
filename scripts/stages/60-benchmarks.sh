# The benchmarks are built, so that code that no longer compiles against the library fails
# here rather than in scripts/bench. Of what they measure, one promise is checked here, the
# one the manual makes: a pool of 2147483647 dice is answered at once. Timings on a shared
# machine are noisy, so it is a ratio with a wide margin, measured in this run on this
# machine: the whole program as a process on piped input, for one die and for 2147483647 dice
# in turn, the least of several runs each, and the huge pool may cost at most 10 times the
# one die. Both cost about the same when the pool is summed at once; rolled die by die it
# costs hundreds of times more. The web page is timed the same way in Chromium, Firefox and WebKit
# (tests/web/pool_benchmark.mjs), from the Enter that ends the count to the total on the
# screen, with the same margin; the time from loading to the first screen and the page's size
# are printed.
# Then the page's start, against the goal of a page that starts at once on a phone too: the
# one-file page and the web app, served from 127.0.0.1 as GitHub Pages serves them (the app
# tests' host, tests/web/static_host.mjs: gzip, `Cache-Control: max-age=600`, ETag and 304).
# Lighthouse (13, tools/lighthouse, on Node 22: see ensure_lighthouse; tests/web/lighthouse_benchmark.mjs)
# as a phone and as a desktop sees them, the median of 3 runs each: performance,
# accessibility, best practices, SEO, FCP, LCP, total blocking time and the bytes sent, each
# beside its goal (on a phone performance 95 or more with blocking time under 200 ms;
# accessibility and best practices 100). And the first screen ("Press any key to continue"
# painted) from the start of the navigation, in Chromium, Firefox and WebKit, cold (a browser just
# started) and warm (loaded again in that browser), beside the goal of 150 ms warm, and when the
# program was ready for a key
# (tests/web/first_screen_benchmark.mjs). On a shared machine these swing several times over with
# the other load, so they fail only on a wide margin: a median performance under 50, a median
# blocking time over 10 s, a median accessibility or best practices under 90, a median warm
# first screen over 5 s, or a page that cannot be measured or shows no first screen. They add
# about 9 minutes on a busy 2-core machine (4 for Lighthouse's 12 runs, 1.5 per engine).
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_build_tools
ensure_packages libbenchmark-dev coreutils
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDICE_BUILD_TESTS=OFF \
    -DDICE_BUILD_BENCHMARKS=ON
cmake --build build/bench -j2 --target dice dice_benchmarks dice_plain_loop_baseline

program=build/bench/src/dice
runs=7
most_times=10
huge=2147483647
output=$(mktemp)
trap 'rm -f "$output"' EXIT

milliseconds() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }

# time_pool COUNT STOP_NS: sets `taken` to the nanoseconds that the program takes for a pool of
# COUNT twenty-sided dice and quitting, and `stopped` to 1 when it was stopped after STOP_NS
# instead (timeout puts it in a process group of its own and ends that group). A run that does
# not show a total fails the stage: a program that fails at once would be fast too.
time_pool() {
    local count=$1 stop_after start end status=0
    stop_after=$(awk -v n="$2" 'BEGIN { printf "%.3f", n / 1e9 }')
    start=${EPOCHREALTIME//[!0-9]/}
    printf '7\n%s\n2\n' "$count" | timeout -k 5 "$stop_after" "$program" >"$output" 2>&1 ||
        status=$?
    end=${EPOCHREALTIME//[!0-9]/}
    taken=$(((end - start) * 1000))
    stopped=0
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        stopped=1
    elif [ "$status" -ne 0 ] || ! grep -aq "You Rolled A [0-9]" "$output"; then
        echo "a pool of $count dice: exit status $status, and no total shown:" >&2
        tail -c 300 "$output" >&2
        exit 1
    fi
}

# The runs alternate, so that a burst of load elsewhere spoils one run of each rather than
# all runs of one. A huge pool is stopped once it has cost well over the limit, rather than
# waited for: by then it has failed whatever it would have taken.
least_one=
least_huge=
stops=0
for _ in $(seq "$runs"); do
    time_pool 1 60000000000
    [ "$stopped" -eq 0 ] || { echo "one die took over a minute" >&2; exit 1; }
    if [ -z "$least_one" ] || [ "$taken" -lt "$least_one" ]; then least_one=$taken; fi
    time_pool "$huge" $((most_times * least_one + 250000000))
    stops=$((stops + stopped))
    if [ -z "$least_huge" ] || [ "$taken" -lt "$least_huge" ]; then least_huge=$taken; fi
done

ratio=$(awk -v a="$least_huge" -v b="$least_one" 'BEGIN { printf "%.1f", a / b }')
huge_figure="$(milliseconds "$least_huge") ms"
if [ "$stops" -eq "$runs" ]; then
    huge_figure="over $huge_figure (every run stopped there)"
    ratio="over $ratio"
fi
echo "answered at once: one die $(milliseconds "$least_one") ms, $huge dice $huge_figure," \
    "the least of $runs runs each: $ratio times one die (at most $most_times)"
if [ "$least_huge" -gt $((most_times * least_one)) ]; then
    echo "a pool of $huge dice costs $ratio times one die, more than $most_times:" \
        "it is no longer answered at once" >&2
    exit 1
fi

# In each of the three browser engines, as the page tests run in each.
ensure_packages chromium firefox-esr webkit2gtk-driver xvfb xdotool xclip
make_web_page . build/web-page/dice.html
for engine in chromium firefox webkit; do
    timeout 600 node tests/web/pool_benchmark.mjs --engine "$engine" build/web-page/dice.html
done

# The page's start: Lighthouse, and the first screen in each engine.
start_measured=$SECONDS
ensure_lighthouse
make_web_app . build/web-app/benchmark
timeout 1200 "$(lighthouse_node)" tests/web/lighthouse_benchmark.mjs build/web-page/dice.html build/web-app/benchmark
for engine in chromium firefox webkit; do
    timeout 600 node tests/web/first_screen_benchmark.mjs --engine "$engine" build/web-page/dice.html \
        build/web-app/benchmark
done
echo "the page's start took $((SECONDS - start_measured)) s to measure"
