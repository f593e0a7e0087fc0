#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time.
#   scripts/run-fuzz.sh [seconds per target, default 60]
# Exits non-zero when a target crashes or a sanitizer reports.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build/fuzz
mkdir -p "$out"

flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)

clang++ "${flags[@]}" fuzz/xml_reader_fuzz.cpp engine/data/xml_reader.cpp engine/data/scrambled_text.cpp \
    engine/core/buffer.cpp engine/core/formatted_text.cpp -lz -o "$out/xml_reader_fuzz"

# The run's corpus grows in a scratch folder; the seeds in the repository stay as they are.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/xml_reader_seeds/* "$corpus/"
echo "fuzz: xml reader for ${seconds}s"
"$out/xml_reader_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -dict=fuzz/xml_reader.dict -print_final_stats=1 -artifact_prefix="$out/" "$corpus" 2>&1 | tail -n 12
