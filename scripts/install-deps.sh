#!/usr/bin/env bash
# Installs what the build, the game and the tests need on a Debian 12 machine.
# Safe to run again: it only installs what is missing.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

PACKAGES=(
    cmake ninja-build g++ pkg-config make
    zlib1g-dev libpng-dev libjpeg-dev libbullet-dev
    libsdl2-dev libegl-dev libgles-dev libgl1-mesa-dri
    libopenal-dev libmpg123-dev lame libfreetype-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev libpugixml-dev libtinyxml2-dev
    bison glslang-tools spirv-tools xvfb xauth
    clang libclang-rt-14-dev lld
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The scripting language 3.1 has no package in Debian 12. Debian 11 packages it
# (with its standard library) and those two packages install unchanged on 12.
# They are fetched from the same archive the system already uses, through a
# private sources list, so the system's own apt configuration stays untouched.
squirrel_installed() {
    dpkg-query -W -f='${Status}' libsquirrel-dev 2>/dev/null | grep -q "install ok installed" &&
    dpkg-query -W -f='${Status}' libsquirrel3-0 2>/dev/null | grep -q "install ok installed"
}

archive_uri() {
    # First archive URI of the main distribution (not the security one), from
    # either the deb822 ".sources" files or the one-line format.
    local uri=""
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
        uri=$(awk '
            /^URIs:/ { u=$2 }
            /^Suites:/ { s=$0 }
            /^$/ { if (u != "" && s !~ /-security/ && u ~ /debian/) { print u; exit } u=""; s="" }
            END { if (u != "" && s !~ /-security/ && u ~ /debian/) print u }' "$f" | head -n 1)
        [ -n "$uri" ] && break
    done
    if [ -z "$uri" ]; then
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            uri=$(awk '$1 == "deb" && $0 !~ /-security/ {
                        for (i = 2; i <= NF; i++) if ($i ~ /^(https?|ftp):/) { print $i; exit } }' "$f" | head -n 1)
            [ -n "$uri" ] && break
        done
    fi
    shopt -u nullglob
    echo "$uri"
}

if ! squirrel_installed; then
    uri=$(archive_uri)
    if [ -z "$uri" ]; then
        echo "install-deps: no Debian archive found in the apt configuration" >&2
        exit 1
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/debs"
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    echo "deb [signed-by=$keyring] $uri bullseye main" > "$work/sources.list"
    apt_opts=(
        -o Dir::Etc::SourceList="$work/sources.list"
        -o Dir::Etc::SourceParts=-
        -o Dir::State::Lists="$work/lists"
        -o Dir::Cache::Archives="$work/archives"
        -o APT::Get::List-Cleanup=0
    )
    echo "install-deps: fetching the scripting library packages from Debian 11"
    apt-get "${apt_opts[@]}" update -q
    (cd "$work/debs" && apt-get "${apt_opts[@]}" download libsquirrel3-0 libsquirrel-dev)
    $SUDO dpkg -i "$work"/debs/*.deb
fi

echo "install-deps: all dependencies present"
