#!/usr/bin/env bash
# Builds the fuzz targets (the CMake option GLOOMKIN_FUZZ, with clang's libFuzzer) and runs
# every one found for an equal share of the time, at least 10 seconds each.
#   scripts/run-fuzz.sh [seconds for all targets together, default 60]
# A target NAME_fuzz starts from the seeds in fuzz/NAME_seeds and uses fuzz/NAME.dict when
# there is one. Exits non-zero when a target crashes or a sanitizer reports.
set -euo pipefail
cd "$(dirname "$0")/.."
total_seconds="${1:-60}"
out=build/fuzz
jobs="${JOBS:-$(nproc)}"

CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DGLOOMKIN_FUZZ=ON -DGLOOMKIN_TESTS=OFF \
    -DGLOOMKIN_BENCH=OFF > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" --target fuzz_targets -j "$jobs"

mapfile -t targets < <(find "$out/fuzz" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort)
if [ "${#targets[@]}" -eq 0 ]; then
    echo "fuzz: no targets found in $out/fuzz" >&2
    exit 1
fi
seconds=$(( total_seconds / ${#targets[@]} ))
if [ "$seconds" -lt 10 ]; then seconds=10; fi

# Each run's corpus grows in a scratch folder; the seeds in the repository stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for target in "${targets[@]}"; do
    program=$(basename "$target")
    name="${program%_fuzz}"
    mkdir "$scratch/$name"
    if [ -d "fuzz/${name}_seeds" ]; then cp "fuzz/${name}_seeds/"* "$scratch/$name/"; fi
    options=()
    if [ -f "fuzz/$name.dict" ]; then options+=("-dict=fuzz/$name.dict"); fi
    echo "fuzz: $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 "${options[@]}" \
        -print_final_stats=1 -artifact_prefix="$out/" "$scratch/$name" 2>&1 | tail -n 12
done
