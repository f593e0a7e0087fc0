#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. The allowed edges are
# written once, in scripts/layers.txt. The upward includes the tree still has and means to lose
# are listed, one "file:header" a line, in the tree's scripts/layers-known-upward.txt: those are
# tolerated, any other fails, and so does a listed one the tree no longer has (the list only
# shrinks). The summary counts the tolerated ones per edge.
#   scripts/check-layers.sh [--list-upward] [root of the tree, default the repository]
# --list-upward prints every upward include as a line of the known list, and fails on none.
set -euo pipefail
script_dir="$(cd "$(dirname "$0")" && pwd)"
list_upward=0
if [ "${1:-}" = "--list-upward" ]; then
    list_upward=1
    shift
fi
root="${1:-$script_dir/..}"
rules="${LAYER_RULES:-$script_dir/layers.txt}"
cd "$root"
known="${LAYER_KNOWN:-scripts/layers-known-upward.txt}"
[ -f "$known" ] || known=/dev/null

folders=()
for f in engine framework game tools platform; do [ -d "$f" ] && folders+=("$f"); done
[ "${#folders[@]}" -eq 0 ] && { echo "check-layers: no source folders under $root" >&2; exit 1; }

grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${folders[@]}" |
awk -v rules="$rules" -v known_file="$known" -v list_upward="$list_upward" '
    # The area of a path: its first two folders ("engine/core/string.h" -> "engine/core").
    function area_of(path,   parts) { split(path, parts, "/"); return parts[1] "/" parts[2] }
    # Whether a pattern (an area, or "top/*") covers an area.
    function covers(pattern, area,   top) {
        if (pattern == area) return 1
        if (pattern ~ /\/\*$/) { top = substr(pattern, 1, length(pattern) - 2); return index(area, top "/") == 1 }
        return 0
    }
    # The rule that governs an area: the first line covering it.
    function rule_for(area,   i) {
        for (i = 1; i <= count; i++) if (covers(names[i], area)) return i
        return 0
    }
    BEGIN {
        while ((getline line < rules) > 0) {
            sub(/#.*/, "", line)
            if (line !~ /[^ \t]/) continue
            count++
            names[count] = line; sub(/:.*/, "", names[count])
            targets[count] = line; sub(/^[^:]*:/, "", targets[count])
        }
        while ((getline line < known_file) > 0) {
            sub(/#.*/, "", line); gsub(/[ \t\r]/, "", line)
            if (line == "") continue
            known[line] = 1
            known_order[++known_count] = line
        }
    }
    {
        # file:line:#include "header"
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        number = rest; sub(/:.*/, "", number)
        header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
        if (header == "platform/platform.h" || header !~ /\/.*\//) next
        from = area_of(file); to = area_of(header)
        if (file == "platform/platform.h" || from == to) next
        r = rule_for(from)
        if (!r) { printf "check-layers: %s: area %s has no line in the rules\n", file, from > "/dev/stderr"; failures++; next }
        n = split(targets[r], allowed, /[ \t]+/)
        ok = 0
        for (i = 1; i <= n; i++) if (allowed[i] != "" && covers(allowed[i], to)) { ok = 1; break }
        if (ok) next
        key = file ":" header
        if (list_upward) { print key; next }
        if (key in known) {
            if (!(key in seen)) { seen[key] = 1; edge[from " -> " to]++; tolerated++ }
            next
        }
        printf "check-layers: %s:%s includes \"%s\": %s may not include %s\n", file, number, header, from, to > "/dev/stderr"
        failures++
    }
    END {
        if (list_upward) exit 0
        for (i = 1; i <= known_count; i++) {
            if (!(known_order[i] in seen)) {
                printf "check-layers: %s is listed as a known upward include but the tree no longer has it: take it off %s\n", known_order[i], known_file > "/dev/stderr"
                failures++
            }
        }
        if (failures) { printf "check-layers: %d include(s) cross a layer upwards or are listed in vain\n", failures > "/dev/stderr"; exit 1 }
        if (tolerated) {
            printf "check-layers: every include keeps to its layer but %d known upward one(s):\n", tolerated
            for (e in edge) printf "  %s: %d\n", e, edge[e] | "sort"
            close("sort")
        } else {
            print "check-layers: every include keeps to its layer"
        }
    }'
