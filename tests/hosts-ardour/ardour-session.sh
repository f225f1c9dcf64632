#!/usr/bin/env bash
# All seven products in Ardour, headless, the way a user's session meets them:
#   1. Ardour's VST3 scanner indexes each bundle, run as Ardour runs it;
#   2. a session on the dummy backend gets one track per product (audio tracks for the effects, MIDI tracks
#      for the sequencers), one parameter of each moved through Ardour, and is saved;
#   3. a second process loads the session and reads each moved parameter back, from Ardour and from the plug-in;
#   4. the session file holds each plug-in's own state, and that state alone restores the parameters: a
#      third process loads a copy from which Ardour's own record of the values has been wiped;
#   5. each reloaded session, saved again, holds the same plug-in states as the one first saved.
#
# Usage: ardour-session.sh BUNDLE...   (the seven .vst3 bundles)
# ARDOUR_LUA (default ardour7-lua) and ARDOUR_VST3_SCANNER (default: beside Ardour's Lua session tool) name
# the programs; KEEP_SCRATCH=1 keeps the scratch folder for a look afterwards.
set -u

here=$(cd "$(dirname "$0")" && pwd)
lua_tool=${ARDOUR_LUA:-ardour7-lua}
scanner=${ARDOUR_VST3_SCANNER:-}

if [ $# -eq 0 ]; then
    echo "usage: $0 BUNDLE..." >&2
    exit 2
fi
if ! command -v "$lua_tool" > /dev/null; then
    echo "no $lua_tool" >&2
    exit 2
fi
if [ -z "$scanner" ]; then
    # Debian's wrapper execs the session tool from Ardour's library folder, where the scanner lives too.
    library=$(sed -n 's/^exec \(.*\)\/luasession.*/\1/p' "$(command -v "$lua_tool")")
    scanner=$library/ardour-vst3-scanner
fi
if [ ! -x "$scanner" ]; then
    echo "no VST3 scanner at $scanner" >&2
    exit 2
fi

scratch=$(mktemp -d)
if [ "${KEEP_SCRATCH:-0}" = 1 ]; then
    echo "scratch folder: $scratch"
else
    trap 'rm -rf "$scratch"' EXIT
fi
# Ardour's settings, caches and the plug-ins' own files all go below a scratch HOME, with nothing in the
# environment to send them elsewhere; ~/.vst3 is on Ardour's default VST3 path.
export HOME=$scratch/home
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME VST3_PATH
mkdir -p "$HOME/.vst3"

passed=0
failed=0
pass() {
    passed=$((passed + 1))
    echo "ok: $*"
}
fail() {
    failed=$((failed + 1))
    echo "FAIL: $*"
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ] && exit 0
    exit 1
}

# 1. Scan. Ardour runs its scanner on each bundle, by absolute path, as "ardour-vst3-scanner -f -f BUNDLE";
# the cache it writes is keyed by that path, so the bundles are linked under ~/.vst3 and scanned there.
for bundle in "$@"; do
    if [ ! -d "$bundle" ]; then
        fail "no bundle $bundle"
        continue
    fi
    bundle=$(cd "$bundle" && pwd)
    name=$(basename "$bundle" .vst3)
    ln -s "$bundle" "$HOME/.vst3/$name.vst3"
    output=$(LD_LIBRARY_PATH=$(dirname "$scanner") timeout 120 "$scanner" -f -f "$HOME/.vst3/$name.vst3" 2>&1)
    if grep -qx "\[Info\]: Found Plugin: $name" <<< "$output"; then
        pass "the scanner finds $name"
    else
        fail "the scanner does not find $name: $output"
    fi
done

# Runs the Lua half in MODE on FOLDER and counts its RESULT lines under LABEL; a run that stops before its
# DONE line (a crash, a Lua error) fails as a whole, naming the step it was at.
run_session() {
    local mode=$1 folder=$2 label=${3:-$1} output status
    output=$(timeout 300 "$lua_tool" "$here/ardour-session.lua" "$mode" "$folder" 2>&1)
    status=$?
    while read -r verdict detail; do
        case $verdict in
            OK | SET) pass "$label: $detail" ;;
            *) fail "$label: $detail" ;;
        esac
    done < <(sed -n 's/^RESULT //p' <<< "$output")
    if [ $status -ne 0 ] || ! grep -qx "DONE $mode" <<< "$output"; then
        fail "$label stopped (exit status $status) $(sed -n 's/^STEP //p' <<< "$output" | tail -n 1):" \
            "$(grep -v -e '^RESULT ' -e '^STEP ' <<< "$output" | tail -n 3)"
        return 1
    fi
}

# 2 and 3. Save in one process, load in another (which also saves the loaded session as "reloaded").
session=$scratch/session
run_session save "$session" || finish
run_session check "$session" reload

# The chunk, in base64 as Ardour writes it, of the VST3 processor named NAME in the session file FILE.
chunk_of() {
    local file=$1 name=$2
    awk -v name="name=\"$name\"" '
        index($0, "<Processor ") && index($0, name) && index($0, "type=\"vst3\"") { inside = 1 }
        inside && /<chunk>/ { sub(/.*<chunk>/, ""); sub(/<\/chunk>.*/, ""); print; exit }
        inside && /<\/Processor>/ { exit }' "$file"
}

# 4. Each VST3 processor carries a chunk, whose preset header names the processor's own class.
file=$session/kestrune.ardour
if [ ! -f "$file" ]; then
    fail "no session file"
    finish
fi
mapfile -t processors < <(sed -n 's/.*<Processor [^>]*name="\([^"]*\)"[^>]*type="vst3" unique-id="\([0-9A-F]*\)".*/\2 \1/p' "$file")
if [ ${#processors[@]} -ne $# ]; then
    fail "the session holds ${#processors[@]} VST3 processors for $# bundles"
fi
for processor in "${processors[@]}"; do
    uid=${processor%% *} name=${processor#* }
    chunk_of "$file" "$name" | base64 -d > "$scratch/chunk" 2> /dev/null
    # A preset stream: "VST3", a 32-bit version, the class ID in 32 hex digits, then the chunks.
    if [ "$(head -c 4 "$scratch/chunk")" = VST3 ] && [ "$(head -c 40 "$scratch/chunk" | tail -c 32)" = "$uid" ]; then
        pass "the session holds $name's own state ($(wc -c < "$scratch/chunk") bytes)"
    else
        fail "no state of $name's own in the session"
    fi
done

# Wipe Ardour's copy of the parameter values (its ports and its controls of the plug-ins' parameters), so
# that only the plug-ins' chunks can bring them back.
wiped=$scratch/wiped
cp -r "$session" "$wiped"
rm -f "$wiped"/reloaded.ardour*
sed -i -e '/<Port id="[0-9]*" value="[^"]*"\/>/d' \
    -e '/<Controllable [^>]*parameter="[0-9]*"/s/ value="[^"]*"/ value="0"/' "$wiped/kestrune.ardour"
ports=$(grep -c '<Port id=' "$file")
if [ "$ports" -gt 0 ] && ! grep -q '<Port id=' "$wiped/kestrune.ardour"; then
    run_session check "$wiped" "reload from the plug-ins' state alone"
else
    fail "Ardour's record of the values ($ports ports) was not wiped; the session's form has changed"
fi

# 5. Every plug-in hands back, after either reload, the very state it was saved with, byte for byte: no value
# drifts on the way through Ardour and back, and nothing is dropped or made anew on load.
for processor in "${processors[@]}"; do
    name=${processor#* }
    saved=$(chunk_of "$file" "$name")
    for reload in "session:a reload" "wiped:a reload from its state alone"; do
        reloaded=$scratch/${reload%%:*}/reloaded.ardour
        # A reload that did not finish, or a state that is missing, has failed already.
        if [ ! -f "$reloaded" ] || [ -z "$saved" ]; then continue; fi
        if [ "$(chunk_of "$reloaded" "$name")" = "$saved" ]; then
            pass "$name's state is the same after ${reload#*:}"
        else
            fail "$name's state after ${reload#*:} differs from the state saved"
        fi
    done
done

finish
