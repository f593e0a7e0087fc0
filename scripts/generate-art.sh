#!/bin/sh
# Writes the game's generated art into a res folder, from the sources in the tree: the models
# and clips of the art kit (modelgen --game) and, when the level textures' script is there, the
# floor and wall textures (tools/imagegen/generate_textures.sh). Running it twice writes the same
# bytes; into the tree's res/ it rewrites the committed files.
#   scripts/generate-art.sh OUT_RES [BUILD_DIR]
# BUILD_DIR (default $GLOOMKIN_BUILD_DIR, else the most recently built modelgen under build/)
# holds the tools: the targets modelgen and imagegen-textures.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$1" ]; then
    echo "usage: scripts/generate-art.sh OUT_RES [BUILD_DIR]" >&2
    exit 2
fi
OUT=$1
BUILD=${2:-$GLOOMKIN_BUILD_DIR}
if [ -z "$BUILD" ]; then
    MODELGEN=$(ls -t "$ROOT"/build/*/tools/modelgen/modelgen 2>/dev/null | head -n 1)
    [ -n "$MODELGEN" ] && BUILD=$(cd "$(dirname "$MODELGEN")/../.." && pwd)
fi
MODELGEN=$BUILD/tools/modelgen/modelgen
if [ -z "$BUILD" ] || [ ! -x "$MODELGEN" ]; then
    echo "generate-art.sh: no modelgen program (build the target modelgen or pass its build folder)" >&2
    exit 1
fi
mkdir -p "$OUT"
"$MODELGEN" --game "$OUT"
TEXTURES=$ROOT/tools/imagegen/generate_textures.sh
if [ -f "$TEXTURES" ]; then
    if [ ! -x "$BUILD/tools/imagegen/imagegen-textures" ]; then
        echo "generate-art.sh: no imagegen-textures program in $BUILD (build the target imagegen-textures)" >&2
        exit 1
    fi
    sh "$TEXTURES" "$OUT" "$BUILD/tools/imagegen/imagegen-textures"
fi
