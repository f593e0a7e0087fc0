#!/bin/sh
# The game's balance as figures: the automatic player plays from the main menu (story, tutorial,
# hub) through quests headless, once per seed, each from a fresh user folder, and the summary
# lines of its quests (the tutorial left out) are added up: the share of quests won, the mean
# quest time and the deaths per level. The figures are printed, not checked.
#
#   scripts/auto-balance.sh [SEEDS] [BUILD_DIR] [QUESTS_PER_SEED]
#
# SEEDS (default 20) runs seeds 1..SEEDS, three at a time; BUILD_DIR (default build/release)
# holds the gloomkin executable and its res/. Each seed plays until QUESTS_PER_SEED quests
# (default 1) have ended, at most 400 s. A level is given up after AUTO_PLAYER_SKIP_AFTER game
# seconds (default 90) as in the CI runs, so a player that neither dies nor finds the exit still
# moves on; the summary lines of every seed are printed first.
set -u

seeds=${1:-20}
build=${2:-build/release}
quests=${3:-1}
skip_after=${AUTO_PLAYER_SKIP_AFTER:-90}
parallel=${AUTO_BALANCE_JOBS:-3}

program="$build/gloomkin"
if [ ! -x "$program" ] || [ ! -d "$build/res" ]; then
    echo "auto-balance: no gloomkin with its res/ in '$build'" >&2
    exit 2
fi

work=$(mktemp -d /tmp/gloomkin-balance-XXXXXX) || exit 2
trap 'rm -rf "$work"' EXIT INT TERM

# One copy of the content: developer mode for the player's log lines, levels given up in time.
cp -rL "$build/res" "$work/res"
cat > "$work/res/developer.xml" <<'EOF'
<?xml version="1.0" encoding="iso-8859-1"?>
<root>
<array id="PARAMETERS">
<node id="DEVELOPER" developer_mode="1" console="1" logging="1" logging_verbose_level="INFO" />
</array>
</root>
EOF
cat > "$work/res/game_settings_override.xml" <<EOF
<?xml version="1.0" encoding="iso-8859-1"?>
<root>
<array id="GAME_SETTINGS">
<node id="AUTO_PLAYER_SKIP_LEVELS" value="true"/>
<node id="AUTO_PLAYER_SKIP_AFTER" value="$skip_after"/>
</array>
</root>
EOF

# One seed: the program runs until the wanted number of quest summaries (the tutorial's not
# counted) is in its log, then it is asked to stop.
run_seed() {
    seed=$1
    dir="$work/seed-$seed"
    mkdir -p "$dir"
    SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "$program" --headless --res "$work/res" --user "$dir/user" \
        --log "$dir/log.txt" --frames 1000000 --dt 0.05 --steps-per-frame 16 --size 640x360 --timeout 400 \
        --features AUTO_TESTING_MODE,CRASH_CATCHER,NORMAL_SPEED --seed "$seed" > "$dir/out.txt" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        ended=$(grep -c "autoplayer quest summary: " "$dir/log.txt" 2>/dev/null)
        tutorial=$(grep -c "autoplayer quest summary: quest=TUTORIAL " "$dir/log.txt" 2>/dev/null)
        if [ $((${ended:-0} - ${tutorial:-0})) -ge "$quests" ]; then
            kill -TERM "$pid" 2>/dev/null
            break
        fi
        sleep 1
    done
    wait "$pid" 2>/dev/null
    grep -o "autoplayer quest summary: .*" "$dir/log.txt" | grep -v "quest=TUTORIAL " | sed "s/^/seed $seed: /" \
        > "$dir/summary.txt"
}

seed=1
while [ "$seed" -le "$seeds" ]; do
    running=0
    while [ "$running" -lt "$parallel" ] && [ "$seed" -le "$seeds" ]; do
        run_seed "$seed" &
        seed=$((seed + 1))
        running=$((running + 1))
    done
    wait
done

cat "$work"/seed-*/summary.txt 2>/dev/null | sort -t: -k1,1 -V > "$work/all.txt"
cat "$work/all.txt"
awk -v seeds="$seeds" '
    {
        for (i = 1; i <= NF; i++) {
            split($i, kv, "=")
            value[kv[1]] = kv[2]
        }
        quests++
        if (value["outcome"] == "won") won++
        time = value["time"]; sub(/s$/, "", time); seconds += time
        levels += value["levels"]; deaths += value["deaths"]; kills += value["kills"]
    }
    END {
        printf "seeds %d, quests %d\n", seeds, quests
        if (quests == 0) { print "no quest ended"; exit }
        printf "quests won: %.0f%% (%d of %d)\n", 100 * won / quests, won, quests
        printf "mean quest time: %.1f s of game time\n", seconds / quests
        printf "levels played: %d, deaths per level: %.2f, kills per level: %.1f\n", levels, deaths / levels, kills / levels
    }' "$work/all.txt"
