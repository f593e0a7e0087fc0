#!/bin/sh
# Regenerates every floor and wall texture the levels use into a res folder:
#   tools/imagegen/generate_textures.sh [OUT_RES_DIR] [IMAGEGEN_TEXTURES]
# OUT_RES_DIR defaults to the tree's res; the program defaults to $IMAGEGEN_TEXTURES, else the
# most recently built imagegen-textures under build/. Running it twice writes the same bytes.
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-$ROOT/res}
TOOL=${2:-$IMAGEGEN_TEXTURES}
if [ -z "$TOOL" ]; then
    TOOL=$(ls -t "$ROOT"/build/*/tools/imagegen/imagegen-textures 2>/dev/null | head -n 1)
fi
if [ -z "$TOOL" ] || [ ! -x "$TOOL" ]; then
    echo "generate_textures.sh: no imagegen-textures program (build the target imagegen-textures or pass its path)" >&2
    exit 1
fi
mkdir -p "$OUT/ground-tiles" "$OUT/textures/walls"
"$TOOL" "$OUT"
