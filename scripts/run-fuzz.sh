#!/usr/bin/env bash
# Runs every fuzz target found for a share of the time, JOBS targets at a time.
#   scripts/run-fuzz.sh [seconds of wall time for all targets, default 60] [build directory]
# With a build directory (the clang sanitizer build of `make test`, which builds the fuzz targets
# beside the tests) its targets are used; without one, the fuzz targets alone are built in
# build/fuzz with clang's libFuzzer. Each target runs at least MIN_SECONDS (default 6).
# A target NAME_fuzz starts from the seeds in fuzz/NAME_seeds and uses fuzz/NAME.dict when
# there is one. Exits non-zero when a target crashes or a sanitizer reports.
set -euo pipefail
cd "$(dirname "$0")/.."
total_seconds="${1:-60}"
out="${2:-}"
jobs="${JOBS:-$(nproc)}"
min_seconds="${MIN_SECONDS:-6}"

if [ -z "$out" ]; then
    out=build/fuzz
    mkdir -p build
    CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DGLOOMKIN_FUZZ=ON -DGLOOMKIN_TESTS=OFF \
        -DGLOOMKIN_BENCH=OFF > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
fi
cmake --build "$out" --target fuzz_targets -j "$jobs"

mapfile -t targets < <(find "$out/fuzz" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort)
if [ "${#targets[@]}" -eq 0 ]; then
    echo "fuzz: no targets found in $out/fuzz" >&2
    exit 1
fi
# The targets run in rounds of JOBS at a time; the time is shared out over the rounds.
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
seconds=$(( total_seconds / rounds ))
if [ "$seconds" -lt "$min_seconds" ]; then seconds="$min_seconds"; fi

# Each run's corpus grows in a scratch folder; the seeds in the repository stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"

run_one() {
    local target="$1" program name
    program=$(basename "$target")
    name="${program%_fuzz}"
    mkdir "$scratch/$name"
    if [ -d "fuzz/${name}_seeds" ]; then cp "fuzz/${name}_seeds/"* "$scratch/$name/"; fi
    local options=()
    if [ -f "fuzz/$name.dict" ]; then options+=("-dict=fuzz/$name.dict"); fi
    if "$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 "${options[@]}" \
        -print_final_stats=1 -artifact_prefix="$out/${name}-" "$scratch/$name" \
        > "$scratch/$name.log" 2>&1; then
        echo "fuzz: $name: $(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$scratch/$name.log" |
            grep -oE '[0-9]+$') runs, no fault"
    else
        echo "fuzz: $name FAILED:"
        tail -n 40 "$scratch/$name.log"
        return 1
    fi
}
export -f run_one
export scratch seconds out

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
