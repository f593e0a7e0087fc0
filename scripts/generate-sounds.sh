#!/bin/sh
# Writes the game's generated sounds into a res folder from the recipes in
# tools/soundgen/recipes: the effects as res/sfx/**.wav and the music tracks as res/music/*.mp3
# (rendered to WAV, then encoded by lame at 96 kbit/s). Running it twice writes the same bytes;
# into the tree's res/ it rewrites the committed files.
#   scripts/generate-sounds.sh OUT_RES [BUILD_DIR]
# BUILD_DIR (default $GLOOMKIN_BUILD_DIR, else the most recently built soundgen-recipes under
# build/) holds the target soundgen-recipes.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$1" ]; then
    echo "usage: scripts/generate-sounds.sh OUT_RES [BUILD_DIR]" >&2
    exit 2
fi
OUT=$1
BUILD=${2:-$GLOOMKIN_BUILD_DIR}
if [ -z "$BUILD" ]; then
    TOOL=$(ls -t "$ROOT"/build/*/tools/soundgen/soundgen-recipes 2>/dev/null | head -n 1)
    [ -n "$TOOL" ] && BUILD=$(cd "$(dirname "$TOOL")/../.." && pwd)
fi
TOOL=$BUILD/tools/soundgen/soundgen-recipes
if [ -z "$BUILD" ] || [ ! -x "$TOOL" ]; then
    echo "generate-sounds.sh: no soundgen-recipes program (build the target soundgen-recipes or pass its build folder)" >&2
    exit 1
fi
if ! command -v lame >/dev/null 2>&1; then
    echo "generate-sounds.sh: the lame encoder is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
TRACKS=$(mktemp -d "${TMPDIR:-/tmp}/gloomkin-tracks-XXXXXX")
trap 'rm -rf "$TRACKS"' EXIT
mkdir -p "$OUT/music"
"$TOOL" "$ROOT/tools/soundgen/recipes" "$OUT" "$TRACKS"
for wav in "$TRACKS"/*.wav; do
    name=$(basename "$wav" .wav)
    lame --quiet --noreplaygain -m m -b 96 "$wav" "$OUT/music/$name.mp3.tmp"
    mv "$OUT/music/$name.mp3.tmp" "$OUT/music/$name.mp3"
done
