#!/usr/bin/env bash
# The core's link check and the core's test program need no library of a higher layer.
set -euo pipefail
status=0
for program in "$@"; do
    needed=$(readelf -d "$program" | awk '/NEEDED/ { gsub(/[\[\]]/, "", $5); print $5 }')
    for library in SDL2 GLESv2 EGL openal squirrel Bullet png jpeg; do
        if grep -qi "lib$library" <<< "$needed"; then
            echo "FAILED: $(basename "$program") needs lib$library"; status=1
        fi
    done
done
[ "$status" -eq 0 ] && echo "ok: the core links without higher layers"
exit "$status"
