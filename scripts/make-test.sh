#!/usr/bin/env bash
# What `make test` does, phase by phase, with the time of each printed at the end:
#   install     the missing Debian packages (scripts/install-deps.sh)
#   build       the sanitizer build with clang (AddressSanitizer, UBSan, fuzzer coverage):
#               the libraries, the game, every test program and the fuzz targets
#   tests       every test program under CTest, spread over the cores
#   fuzz        every fuzz target for FUZZ_SECONDS each, JOBS at a time (scripts/run-fuzz.sh)
#   stand-ins   the count of stand-ins still in the tree
# Environment: JOBS (parallel jobs, default the number of cores), FUZZ_SECONDS (per target,
# default 2), TEST_DIR (default build/asan).
set -uo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
fuzz_seconds="${FUZZ_SECONDS:-2}"
test_dir="${TEST_DIR:-build/asan}"

names=()
times=()
failed=""

# Runs one phase and keeps its time; the later phases are skipped once one fails.
phase() {
    local name="$1"
    shift
    if [ -n "$failed" ]; then return; fi
    local start
    start=$(date +%s)
    echo "== $name"
    "$@"
    local code=$?
    names+=("$name")
    times+=($(( $(date +%s) - start )))
    if [ "$code" -ne 0 ]; then failed="$name (exit code $code)"; fi
}

configure_and_build() {
    # A tree configured earlier with another compiler is configured afresh.
    if [ -f "$test_dir/CMakeCache.txt" ] &&
       ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$test_dir/CMakeCache.txt"; then
        rm -rf "$test_dir"
    fi
    mkdir -p "$(dirname "$test_dir")"
    CC=clang CXX=clang++ cmake -S . -B "$test_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DGLOOMKIN_SANITIZE=ON -DGLOOMKIN_BENCH=OFF > "$test_dir.configure.log" 2>&1 ||
        { cat "$test_dir.configure.log"; return 1; }
    cmake --build "$test_dir" -j "$jobs"
}

run_tests() {
    # More jobs than cores make every run slower: the whole-program tests' time limits grow
    # with the jobs per core (rounded up, doubled: the load rises and falls during the run), and
    # further with the machine's load (tests/support).
    local cores scale
    cores=$(nproc)
    scale=$(( 2 * ((jobs + cores - 1) / cores) ))
    # The tests take slots of 256 MiB of memory (cmake/gloomkin.cmake); the machine has as many
    # as four fifths of its memory holds, so more jobs than that memory runs wait.
    local total_kb slots spec
    total_kb=$(awk '/^MemTotal:/ {print $2}' /proc/meminfo)
    slots=$(( ${total_kb:-4194304} * 4 / 5 / 262144 ))
    [ "$slots" -ge 4 ] || slots=4
    spec="$(cd "$test_dir" && pwd)/memory-slots.json"
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"memory": [{"id": "0", "slots": %d}]}]}\n' \
        "$slots" > "$spec"
    echo "tests: $jobs jobs, $slots memory slots of 256 MiB"
    (cd "$test_dir" && GLOOMKIN_TEST_TIME_SCALE="$scale" ctest --output-on-failure -j "$jobs" \
        --resource-spec-file "$spec")
}

total_start=$(date +%s)
phase install ./scripts/install-deps.sh
phase build configure_and_build
phase tests run_tests
phase fuzz env JOBS="$jobs" ./scripts/run-fuzz.sh "$fuzz_seconds" "$test_dir"
phase stand-ins ./scripts/stand-ins.sh

echo
echo "make test: time per phase (JOBS=$jobs)"
for i in "${!names[@]}"; do
    printf '  %-10s %4d:%02d\n' "${names[$i]}" $(( times[i] / 60 )) $(( times[i] % 60 ))
done
total=$(( $(date +%s) - total_start ))
printf '  %-10s %4d:%02d\n' total $(( total / 60 )) $(( total % 60 ))
if [ -n "$failed" ]; then
    echo "make test: failed in $failed"
    exit 1
fi
