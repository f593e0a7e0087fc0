#!/usr/bin/env bash
# The layer check passes on a tree that keeps its layers and fails, naming the file, on each
# planted upward include, between the framework's areas too; a known upward include listed in the
# tree's scripts/layers-known-upward.txt is tolerated, and a listed one the tree lacks fails.
set -euo pipefail
check="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

plant() {  # plant FILE HEADER: a fresh small tree with one include
    rm -rf "$work/tree"
    mkdir -p "$work/tree/engine/core" "$work/tree/engine/data" "$work/tree/framework/ui" "$work/tree/game/items"
    printf '#include "engine/core/string.h"\n#include "platform/platform.h"\n' > "$work/tree/engine/data/reader.cpp"
    printf '#include "engine/data/reader.h"\n#include <vector>\n' > "$work/tree/framework/ui/comp.cpp"
    mkdir -p "$work/tree/$(dirname "$1")"
    printf '// planted\n#include "%s"\n' "$2" >> "$work/tree/$1"
}

status=0
known=""  # the tree's known upward includes, one "file:header" a line
expect() {  # expect pass|fail FILE HEADER [stale: the failure is a listed include the tree lacks]
    plant "$2" "$3"
    if [ -n "$known" ]; then
        mkdir -p "$work/tree/scripts"
        printf '%s\n' "$known" > "$work/tree/scripts/layers-known-upward.txt"
    fi
    if "$check" "$work/tree" > "$work/out" 2>&1; then result=pass; else result=fail; fi
    if [ "$result" != "$1" ]; then
        echo "FAILED: $2 including $3: expected $1, got $result"; cat "$work/out"; status=1
    elif [ "$1" = fail ] && [ "${4:-}" != stale ] && ! grep -q "$2:[0-9]* includes \"$3\"" "$work/out"; then
        echo "FAILED: $2 including $3: the message does not name the file and header"; cat "$work/out"; status=1
    fi
}

expect pass engine/data/kv.cpp engine/core/array.h
expect pass game/items/item.cpp framework/ui/comp.h
expect pass engine/core/log.cpp platform/platform.h
expect pass game/flow/program_entry.cpp game/ai/actor_ai_unit.h
expect pass game/ai/actor_ai_unit.cpp game/modules/game_camera_core.h
expect pass game/flow/program_entry.cpp platform/linux/linux_shell.h
expect fail engine/core/string.cpp engine/data/file_system.h
expect fail engine/data/key_value.cpp framework/ui/comp.h
expect fail engine/core/buffer.h engine/startup/services_table.h
expect fail framework/ui/comp.h game/items/item.h
expect fail engine/graphics/bitmap.cpp platform/linux/linux_window.h
expect fail engine/data/reader.cpp tools/debug/cheats.h
expect fail game/ai/actor_ai_unit.cpp game/flow/gloomkin_delegate.h
expect fail game/modules/game_camera_core.cpp game/ai/actor_ai_unit.h
expect fail game/ai/actor_ai_unit.cpp game/screens/screen_main_menu.h
expect fail game/screens/screen_main_menu.cpp platform/linux/linux_shell.h
# The framework's areas, lowest first: services, ui, screens, stage, physics, actors, ai, render,
# script, editor; its start-up (flow) on top.
expect pass framework/ui/comp.cpp framework/services/program_info.h
expect pass framework/stage/stage.cpp framework/screens/screen.h
expect pass framework/editor/palette.cpp framework/script/squirrel_manager.h
expect pass framework/flow/startup.cpp framework/editor/palette.h
expect pass framework/render/stage_renderer.cpp framework/actors/so_actor.h
expect fail framework/services/task_queue.cpp framework/stage/stage.h
expect fail framework/ui/comp.cpp framework/screens/screen.h
expect fail framework/stage/stage.cpp framework/actors/so_actor.h
expect fail framework/render/stage_renderer.cpp framework/editor/palette.h
expect fail framework/editor/palette.cpp framework/flow/cobaltfern_framework.h
# A listed upward include is tolerated; any other still fails, and so does a listed one that is gone.
known="framework/stage/stage.cpp:framework/actors/so_actor.h"
expect pass framework/stage/stage.cpp framework/actors/so_actor.h
expect fail framework/stage/stage.cpp framework/render/stage_renderer.h
expect fail framework/stage/stage.cpp framework/screens/screen.h stale
if ! grep -q "framework/stage/stage.cpp:framework/actors/so_actor.h is listed" "$work/out"; then
    echo "FAILED: a listed upward include the tree no longer has is not named"; cat "$work/out"; status=1
fi
known=""
[ "$status" -eq 0 ] && echo "ok: the layer check catches upward includes"
exit "$status"
