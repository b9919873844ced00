#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix: a silent install with COM1 on a board that
# answers at 9600 baud only; the files, osa.ini, the Apps & features entry and the Start-menu
# entries it leaves; a short game of the installed Dorvane.exe on the emulated board; a repair; an
# update that keeps an edited osa.ini; a silent uninstall that leaves nothing but that osa.ini; a
# folder that cannot be written; and an uninstall that takes an unchanged osa.ini too.
#
#   tests/installer/run-installer-tests.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR [OUT_DIR]
#
# LINUX_BUILD_DIR: osa-emulator, osa-match and Dorvane (cmake --preset dev gives build).
# WINDOWS_BUILD_DIR: the installer (cmake --build --preset windows --target windows_installer);
# the update's newer installer is built here by makensis from the same staged files.
# OUT_DIR keeps the logs (a fresh temporary directory by default). Needs wine, makensis, python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
# shellcheck source=tests/wine/wine-prefix.sh
source "$source_dir/tests/wine/wine-prefix.sh"
read_build_directories run-installer-tests.sh osa-installer-logs "$@"

setups=("$windows"/osa-bridge-*-windows-x86_64-setup.exe)
if [ "${#setups[@]}" -ne 1 ] || [ ! -f "${setups[0]}" ]; then echo "not one installer in $windows: ${setups[*]}"; exit 2; fi
setup=${setups[0]}
version=${setup##*/osa-bridge-}
version=${version%-windows-x86_64-setup.exe}
IFS=. read -r major minor patch <<<"$version"
newer=$major.$minor.$((patch + 1))

work=$(mktemp -d /tmp/osa-installer.XXXXXX)
# Without winemenubuilder: Wine would copy the Start-menu entries into the desktop's menus of HOME.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    OSA_COM_LINKS=$work/ports
unset DISPLAY
cleanup() {
    exec 3>&-  # the board's standard input: it ends
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
start=$SECONDS

newer_setup=$work/newer-setup.exe
makensis -V2 -DVERSION="$newer" -DSTAGE="$windows/packaging/windows/osa-bridge-$version-windows-x86_64" \
    -DOUTFILE="$newer_setup" "$source_dir/packaging/windows/installer.nsi" >"$out/makensis.log" 2>&1 ||
    { cat "$out/makensis.log"; exit 1; }

make_wine_prefix 1 2 >"$out/wine-prefix.log" 2>&1 </dev/null || { cat "$out/wine-prefix.log"; exit 1; }

user=$WINEPREFIX/drive_c/users/$(id -un)
folder="$user/AppData/Local/Programs/OSA Bridge"
menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/OSA Bridge"
entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\OSA Bridge'
failed=0
checks=0

check() {
    local what=$1
    shift
    checks=$((checks + 1))
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failed=$((failed + 1)); fi
}

# Runs a Windows program to its end, its output into the log; the exit status is the program's.
run_wine() { timeout 300 wine "$@" >>"$out/wine.log" 2>&1 </dev/null; }

install_silently() {  # SETUP EXPECTED_STATUS [/D=FOLDER]
    local setup=$1 expected=$2 status=0
    shift 2
    run_wine "$setup" /S "$@" || status=$?
    check "the installer ends with status $expected (got $status)" [ "$status" -eq "$expected" ]
}

all_installed() {
    local file
    for file in {Quillrand,Dorvane,osa-doctor,uninstall}.exe README.txt osa.ini; do [ -f "$folder/$file" ] || return 1; done
    for file in "Find the board" "Read me" Uninstall; do [ -f "$menu/$file.lnk" ] || return 1; done
}

# The Apps & features entry, with the words that must stand in it.
entry_holds() {
    wine reg query "$entry" >"$work/entry.txt" 2>&1 </dev/null || return 1
    local word
    for word in "$@"; do grep -q -F "$word" "$work/entry.txt" || return 1; done
}
no_entry() { ! wine reg query "$entry" >/dev/null 2>&1 </dev/null; }

# The uninstaller runs on from a copy of itself in the temporary folder: the entry goes last.
uninstall() {
    run_wine "$folder/uninstall.exe" /S || true
    for _ in $(seq 60); do no_entry && break; sleep 1; done
}

echo "== silent install of $version with COM1 on a board that answers at 9600 baud"
exec 3> >(exec python3 "$here/speed-board.py" "$OSA_COM_LINKS/com1" 9600 >"$out/board.log" 2>&1)
for _ in $(seq 50); do [ "$(readlink "$OSA_COM_LINKS/com1")" != /nonexistent ] && break; sleep 0.1; done
install_silently "$setup" 0
exec 3>&-
ln -sfn /nonexistent "$OSA_COM_LINKS/com1"
check "the files and the Start-menu entries are there" all_installed
# The owners' osa.ini says COM1: and 1200: only the speed shows what the doctor wrote.
sed 's/^baud=1200\r$/baud=9600\r/' "$source_dir/packaging/windows/osa.ini" >"$work/found.ini"
check "osa.ini names COM1: at 9600 baud, every other byte as shipped" cmp "$work/found.ini" "$folder/osa.ini"
check "the Apps & features entry names the program, version, publisher and size" \
    entry_holds "DisplayName    REG_SZ    OSA Bridge" "DisplayVersion    REG_SZ    $version" \
    "Publisher    REG_SZ    The osa-bridge developers" "EstimatedSize    REG_DWORD    0x" "UninstallString"

echo "== the installed Dorvane.exe plays a short game on the emulated board"
status=0
(cd "$work" && timeout 300 "$linux/osa-match" --max-moves 3 --move-timeout 30000 \
    --white "$linux/osa-emulator --think 200 -- $source_dir/tests/wine/wine-program.sh '$folder/Dorvane.exe'" \
    --black "$linux/osa-emulator --port COM2: --think 200 -- $linux/Dorvane COM2:" \
    >"$out/game.log" 2>&1 </dev/null) || status=$?
# The link still names the game's pseudo-terminal, whose number another program may get next.
ln -sfn /nonexistent "$OSA_COM_LINKS/com1"
check "the game reaches its move limit (exit status $status)" grep -q -F "Result: * (move limit of 3 reached)" "$out/game.log"

echo "== a second install of $version repairs"
rm "$folder/Dorvane.exe"
install_silently "$setup" 0
check "the repair puts Dorvane.exe back" [ -f "$folder/Dorvane.exe" ]
check "the repair keeps osa.ini" cmp "$work/found.ini" "$folder/osa.ini"

echo "== an update to $newer keeps the owner's osa.ini"
printf 'level=05\r\n' >>"$folder/osa.ini"
cp "$folder/osa.ini" "$work/edited.ini"
install_silently "$newer_setup" 0
check "the update keeps the edited osa.ini" cmp "$work/edited.ini" "$folder/osa.ini"
check "the entry names version $newer" entry_holds "DisplayVersion    REG_SZ    $newer"

echo "== a silent uninstall leaves nothing but the edited osa.ini"
uninstall
check "only the edited osa.ini is left in the folder" [ "$(ls -A "$folder")" = osa.ini ]
check "the edited osa.ini is kept as it was" cmp "$work/edited.ini" "$folder/osa.ini"
check "no Start-menu entry is left" [ ! -e "$menu" ]
run_wine reg export HKCU "Z:${work//\//\\}\\hkcu.reg" /y || true
check "no registry key is left" bash -c "[ -s '$work/hkcu.reg' ] && ! iconv -f UTF-16 -t UTF-8 '$work/hkcu.reg' | grep -q -i 'OSA Bridge'"

# Not even root may make a folder in /proc. (A path through a file is no folder at all: the
# installer then takes its own folder, as every NSIS installer does.)
echo "== a folder that cannot be written: nothing is installed"
install_silently "$setup" 2 '/D=Z:\proc\OSA'
check "it leaves no entry" no_entry

echo "== an install and an uninstall: an osa.ini that nobody changed goes too"
rm -rf "$folder"
install_silently "$setup" 0
uninstall
check "no folder is left" [ ! -e "$folder" ]

echo "Installer run took $((SECONDS - start)) s; logs in $out"
echo "$((checks - failed)) checks passed, $failed failed"
[ "$failed" -eq 0 ]
