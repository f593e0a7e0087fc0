#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time.
#   scripts/run-fuzz.sh [seconds for all targets together, default 60]
# The time is split evenly between the targets. Exits non-zero when a target crashes or a
# sanitizer reports.
set -euo pipefail
cd "$(dirname "$0")/.."
total_seconds="${1:-60}"
target_count=6
seconds=$(( total_seconds / target_count ))
if [ "$seconds" -lt 1 ]; then seconds=1; fi
out=build/fuzz
mkdir -p "$out"

flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)

clang++ "${flags[@]}" fuzz/xml_reader_fuzz.cpp engine/data/xml_reader.cpp engine/data/scrambled_text.cpp \
    engine/core/buffer.cpp engine/core/formatted_text.cpp -lz -o "$out/xml_reader_fuzz"
clang++ "${flags[@]}" fuzz/pak_reader_fuzz.cpp engine/data/pak_package.cpp engine/data/pak_file.cpp \
    engine/data/path_rules.cpp engine/core/string.cpp engine/core/formatted_text.cpp -o "$out/pak_reader_fuzz"
clang++ "${flags[@]}" fuzz/container_reader_fuzz.cpp engine/data/binary_container.cpp engine/core/buffer.cpp \
    engine/core/string.cpp engine/core/formatted_text.cpp -lz -o "$out/container_reader_fuzz"
clang++ "${flags[@]}" -I/usr/include/squirrel3 fuzz/key_value_forms_fuzz.cpp engine/data/key_value_store.cpp \
    engine/data/key_value_index.cpp \
    engine/data/key_value_store_forms.cpp engine/data/key_value.cpp engine/data/key_value_kinds.cpp \
    engine/data/command_words.cpp engine/data/key_value_path.cpp engine/data/path_data.cpp \
    engine/data/tags.cpp engine/core/string.cpp engine/core/formatted_text.cpp engine/core/buffer.cpp \
    engine/core/geometry.cpp engine/core/string_tokenizer.cpp -lsquirrel3 -lz -o "$out/key_value_forms_fuzz"
clang++ "${flags[@]}" fuzz/shader_tokenizer_fuzz.cpp engine/shader_compiler/tokenizer.cpp \
    engine/shader_compiler/keyword_table.cpp engine/shader_compiler/strip_comments.cpp \
    engine/shader_compiler/message_log.cpp engine/core/string.cpp engine/core/formatted_text.cpp \
    -o "$out/shader_tokenizer_fuzz"
clang++ "${flags[@]}" fuzz/shader_xml_reader_fuzz.cpp engine/shader_compiler/shader_xml_reader.cpp \
    engine/shader_compiler/shader_description.cpp engine/shader_compiler/shader_targets.cpp \
    engine/shader_compiler/literal_type.cpp engine/shader_compiler/tokenizer.cpp \
    engine/shader_compiler/keyword_table.cpp engine/shader_compiler/strip_comments.cpp \
    engine/shader_compiler/message_log.cpp engine/data/data_manager.cpp engine/data/database_writer.cpp \
    engine/data/xml_reader.cpp engine/data/scrambled_text.cpp engine/data/csv_reader.cpp \
    engine/core/threading.cpp engine/core/engine_state.cpp engine/core/features.cpp \
    engine/core/job_queue.cpp engine/core/string.cpp engine/core/string_tokenizer.cpp \
    engine/core/formatted_text.cpp engine/core/buffer.cpp -lz -pthread -o "$out/shader_xml_reader_fuzz"

# Each run's corpus grows in a scratch folder; the seeds in the repository stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run_target NAME "DESCRIPTION" [extra libFuzzer options...]: fuzzes build/fuzz/NAME_fuzz from
# the seeds in fuzz/NAME_seeds for this target's share of the time.
run_target() {
    local name="$1" description="$2"
    shift 2
    mkdir "$scratch/$name"
    cp "fuzz/${name}_seeds/"* "$scratch/$name/"
    echo "fuzz: $description for ${seconds}s"
    "$out/${name}_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 "$@" \
        -print_final_stats=1 -artifact_prefix="$out/" "$scratch/$name" 2>&1 | tail -n 12
}

run_target xml_reader "xml reader" -dict=fuzz/xml_reader.dict
run_target pak_reader "pak reader"
run_target container_reader "container reader"
run_target key_value_forms "key value store forms"
run_target shader_tokenizer "shader tokenizer"
run_target shader_xml_reader "shader xml reader" -dict=fuzz/xml_reader.dict
