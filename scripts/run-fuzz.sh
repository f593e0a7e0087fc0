#!/usr/bin/env bash
# Runs every fuzz target found for the same time each, JOBS targets at a time, so that every
# target gets the same fuzzing on any machine and more cores finish sooner.
#   scripts/run-fuzz.sh [seconds per target, default 6] [build directory]
# With a build directory (the clang sanitizer build of `make test`, which builds the fuzz targets
# beside the tests) its targets are used; without one, the fuzz targets alone are built in
# build/fuzz with clang's libFuzzer.
# A target NAME_fuzz starts from the seeds in fuzz/NAME_seeds and uses fuzz/NAME.dict when
# there is one. Exits non-zero when a target crashes or a sanitizer reports.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-6}"
out="${2:-}"
jobs="${JOBS:-$(nproc)}"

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
    if "$target" -max_total_time="$limit" -max_len=8192 -timeout=10 "${options[@]}" \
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
# libFuzzer looks at its time once a second and stops at the first look past the limit, so a
# limit of N seconds fuzzes for N + 1: it is given one second less, and at least one.
limit=$(( seconds > 1 ? seconds - 1 : 1 ))
export -f run_one
export scratch seconds limit out

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
