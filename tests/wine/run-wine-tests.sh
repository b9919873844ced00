#!/usr/bin/env bash
# The pty integration tests, the doctor and one whole emulated game between the two programs, run
# against the Windows programs under Wine. Fails unless every test passes (or skips itself as
# Linux-only), the doctor finds the emulated board and the game ends by the rules.
#
#   tests/wine/run-wine-tests.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR [OUT_DIR]
#
# LINUX_BUILD_DIR: the test programs, osa-emulator and osa-match (cmake --preset dev gives build).
# WINDOWS_BUILD_DIR: Quillrand.exe, Dorvane.exe and osa-doctor.exe (cmake --preset windows gives
# build-windows).
# OUT_DIR keeps the logs and the games (a fresh temporary directory by default). The Wine prefixes
# are made in a temporary directory and removed at the end. The tests of one prefix share its port
# links, so they run one at a time; two lanes, each with a prefix and links of its own, run at once.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/wine/wine-prefix.sh
source "$here/wine-prefix.sh"
read_build_directories run-wine-tests.sh osa-wine-logs "$@"
test_programs=(foundation_tests player_tests converter_integration_tests fault_tests outside_tests)
ports=(1 2 3 7)  # COM3 and COM7 come from a start-up test's command line and settings file

for file in "$windows/Quillrand.exe" "$windows/Dorvane.exe" "$windows/osa-doctor.exe" "$linux/osa-emulator" \
            "$linux/osa-match" \
            "${test_programs[@]/#/$linux/tests/}"; do
    [ -x "$file" ] || { echo "missing: $file"; exit 2; }
done
command -v wine >/dev/null || { echo "wine is not installed (apt-get install wine wine64)"; exit 2; }

work=$(mktemp -d /tmp/osa-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME=${HOME:-$work}
unset DISPLAY
# What the test harness reads to start the .exe files through Wine; each lane names its own links.
export OSA_LAUNCHER=wine OSA_EXE_DIR=$windows

cleanup() {
    local prefix
    for prefix in "$work"/*/prefix; do WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Each step of a lane adds a line "PASSED FAILED SKIPPED" to the tally; the lanes add at once, a
# short line at a time.
tally=$out/tally
: >"$tally"
record() {
    echo "$1 $2 $3" >>"$tally"
}

# The count after "[  PASSED  ]" and the like in a GoogleTest log; 0 when the line is missing.
gtest_count() {
    grep -a -o -E "^\[  $1 *\] [0-9]+ test" "$2" | grep -o -E '[0-9]+' | tail -n 1 || echo 0
}

# A test program, less the tests that its FILTER leaves out ("*" keeps them all).
run_test_program() {
    local name=$1 filter=${2:-*} log=$out/$1.log status=0
    timeout 1200 "$linux/tests/$name" --gtest_color=no --gtest_filter="$filter" >"$log" 2>&1 </dev/null || status=$?
    local ok bad skip
    ok=$(gtest_count PASSED "$log")
    bad=$(gtest_count FAILED "$log")
    skip=$(gtest_count SKIPPED "$log")
    # A crash or a time-out leaves no count of failures: the program counts as one.
    if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then bad=1; fi
    echo "$name: $ok passed, $bad failed, $skip skipped (exit status $status, log $log)"
    grep -a -E '^\[  (FAILED|SKIPPED) *\] [A-Za-z]' "$log" | grep -v ' ms)$' || true
    record "$ok" "$bad" "$skip"
}

# A check that passed or failed: status 0 passes.
record_check() {
    if [ "$1" -eq 0 ]; then record 1 0 0; else record 0 1 0; fi
}

# The programs behind emulated boards: the second board is COM2, named on the program's command
# line. A game counts only when it ends by mate or a draw by the rules.
play_game() {
    local name=$1 white=$2 black=$3 log=$out/$1.log status=0
    echo "== game $name"
    timeout 600 "$linux/osa-match" --max-moves 80 --move-timeout 30000 --pgn "$out/$name.pgn" \
        --white "$white" --black "$black" >"$log" 2>&1 </dev/null || status=$?
    tail -n 2 "$log"
    if [ "$status" -eq 0 ] && grep -q -E '^Result: (1-0|0-1|1/2-1/2) ' "$log"; then
        record_check 0
    else
        echo "FAIL: game $name (exit status $status, log $log)"
        record_check 1
    fi
}

# osa-doctor.exe on COM1 behind the emulated board: the board's name, the osa.ini lines and status
# 0; then COM2, whose link points to no device: status 1 and the words for a missing port.
check_doctor() {
    local log=$out/doctor.log status=0 report
    echo "== osa-doctor.exe"
    report=$(timeout 120 "$linux/osa-emulator" -- "$here/wine-program.sh" "$windows/osa-doctor.exe" COM1: \
             2>>"$log" </dev/null) || status=$?
    printf '%s\n' "$report" | tee -a "$log"
    if [ "$status" -eq 0 ] && [[ $report == *"The board answered: OSA emulated board v1"* ]] &&
       [[ $report == *"  com=COM1:"*"  baud=1200"* ]] && [[ $report != *OSA_COM* ]]; then
        record_check 0
    else
        echo "FAIL: osa-doctor.exe COM1: (exit status $status, log $log)"
        record_check 1
    fi
    ln -sfn /nonexistent "$OSA_COM_LINKS/com2"
    status=0
    report=$(timeout 120 wine "$windows/osa-doctor.exe" COM2: 2>>"$log" </dev/null) || status=$?
    printf '%s\n' "$report" | tee -a "$log"
    if [ "$status" -eq 1 ] && [[ $report == *"The device COM2 does not exist."* ]]; then
        record_check 0
    else
        echo "FAIL: osa-doctor.exe COM2: on no device (exit status $status, log $log)"
        record_check 1
    fi
}

# Dorvane.exe on COM1 against Quillrand.exe on COM2, whose simulated human takes moves back: the
# whole game of each program under Wine. The scripted whole games (Game.*, ConverterGame.*) run
# on Linux only.
play_both_programs() {
    play_game dorvane-white "$linux/osa-emulator --think 200 -- $here/wine-program.sh $windows/Dorvane.exe" \
        "$linux/osa-emulator --port COM2: --human random --human-delay 100 --takeback-every 5 --seed 3 -- $here/wine-program.sh $windows/Quillrand.exe COM2:"
}

# The two lanes, balanced by time: about a minute and a half each.
lane1() {
    run_test_program player_tests '-Game.*'
    run_test_program foundation_tests
    run_test_program outside_tests
    check_doctor
}
lane2() {
    run_test_program converter_integration_tests '-ConverterGame.*'
    run_test_program fault_tests
    play_both_programs
}

# A lane with a Wine prefix and port links of its own; its output goes to OUT_DIR/LANE.log.
run_lane() {
    local lane=$1
    export WINEPREFIX=$work/$lane/prefix OSA_COM_LINKS=$work/$lane/ports
    exec >"$out/$lane.log" 2>&1 </dev/null
    echo "== $lane: Wine prefix in $WINEPREFIX"
    make_wine_prefix "${ports[@]}" >"$out/$lane-prefix.log" 2>&1 ||
        { tail -n 20 "$out/$lane-prefix.log"; record 0 1 0; return; }
    "$lane"
}

start=$SECONDS
echo "== integration tests, the doctor and a whole game against $windows/*.exe, in two lanes"
run_lane lane1 & first=$!
run_lane lane2 & second=$!
wait "$first" "$second"
cat "$out/lane1.log" "$out/lane2.log"

read -r passed failed skipped < <(awk '{ p += $1; f += $2; s += $3 } END { print p + 0, f + 0, s + 0 }' "$tally")
echo "Wine run took $((SECONDS - start)) s; logs in $out"
echo "$passed passed, $failed failed ($skipped skipped as Linux-only)"
[ "$failed" -eq 0 ]
