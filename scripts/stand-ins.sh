#!/usr/bin/env bash
# Lists how many stand-ins for unbuilt subsystems the tree holds, per subsystem. Every
# stand-in carries one mark, "stand-in(<subsystem>): why"; -v lists each one. A mark may only
# name a subsystem that is not built yet (the list below); once one is built, its marks go and
# its name leaves the list. Exits non-zero on a mark naming anything else, and on any mark at
# all once the list is empty.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every subsystem is built: the list is empty, so a new mark fails.
unbuilt=""
marks=$(grep -rnoE --include='*.h' --include='*.cpp' --include='*.nut' --include='*.xml' \
        'stand-in\([a-z_]+\)' engine framework game tools platform res 2>/dev/null || true)
if [ "${1:-}" = "-v" ]; then
    grep -rnE --include='*.h' --include='*.cpp' --include='*.nut' --include='*.xml' \
        'stand-in\([a-z_]+\)' engine framework game tools platform res 2>/dev/null || true
fi
# A mark the list above cannot read (no subsystem name of letters and underscores).
malformed=$(grep -rnE --include='*.h' --include='*.cpp' 'stand-in\(' engine framework game tools platform 2>/dev/null |
            grep -vE 'stand-in\([a-z_]+\)' || true)
if [ -n "$malformed" ]; then
    echo "stand-ins: marks without a subsystem name:" >&2
    echo "$malformed" >&2
    exit 1
fi
if [ -z "$marks" ]; then echo "stand-ins: none"; exit 0; fi
if [ -z "$unbuilt" ]; then
    echo "stand-ins: every subsystem is built, yet the tree holds marks:" >&2
    grep -rnE --include='*.h' --include='*.cpp' --include='*.nut' --include='*.xml' \
        'stand-in\([a-z_]+\)' engine framework game tools platform res >&2 || true
    exit 1
fi
echo "stand-ins per subsystem:"
sed -E 's/.*stand-in\(([a-z_]+)\)/\1/' <<< "$marks" | sort | uniq -c | awk '{ printf "  %-22s %d\n", $2, $1 }'
unknown=$(sed -E 's/.*stand-in\(([a-z_]+)\)/\1/' <<< "$marks" | sort -u |
          grep -vxF -f <(tr ' ' '\n' <<< "$unbuilt") || true)
if [ -n "$unknown" ]; then
    echo "stand-ins: marks naming a subsystem that is built or unknown (allowed: $unbuilt):" >&2
    for name in $unknown; do
        grep -rnE --include='*.h' --include='*.cpp' --include='*.nut' --include='*.xml' \
            "stand-in\($name\)" engine framework game tools platform res >&2 || true
    done
    exit 1
fi
