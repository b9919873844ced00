# shellcheck shell=bash
# The Wine prefix of the tests against the Windows programs, with COM ports on links that each test
# points to its board's pseudo-terminal (wine-program.sh does that). Sourced by the test scripts,
# which read their arguments with read_build_directories below:
#
#   WINEPREFIX=DIR OSA_COM_LINKS=DIR make_wine_prefix 1 2 ...
#
# maps COM1, COM2, ... to the links OSA_COM_LINKS/com1, ..., which point to no device at first.
# A persistent server is started before the prefix is made, so that the prefix's helper processes
# stay up and every program starts warm; stop it with wineserver -k. Wine's helpers inherit the
# standard streams of the process that starts them: send this function's output to a file, never
# into a pipe.
# The directories of a test script's arguments, LINUX_BUILD_DIR WINDOWS_BUILD_DIR [OUT_DIR]:
#
#   read_build_directories SCRIPT LOGS "$@"
#
# sets linux and windows to the two build directories and out to OUT_DIR, made if missing, or to a
# fresh directory /tmp/LOGS.XXXXXX; without the two build directories it names SCRIPT's usage
# and ends the script.
# shellcheck disable=SC2034  # linux, windows and out are the sourcing script's
read_build_directories() {
    local usage="usage: $1 LINUX_BUILD_DIR WINDOWS_BUILD_DIR [OUT_DIR]" logs=$2
    local linux_build_dir=${3:-} windows_build_dir=${4:-}
    linux=$(cd "${linux_build_dir:?$usage}" && pwd)
    windows=$(cd "${windows_build_dir:?$usage}" && pwd)
    out=${5:-$(mktemp -d "/tmp/$logs.XXXXXX")}
    mkdir -p "$out"
}

make_wine_prefix() {
    mkdir -p "$WINEPREFIX" "$OSA_COM_LINKS"
    wineserver -p
    wineboot -i
    local n
    for n in "$@"; do
        ln -sfn /nonexistent "$OSA_COM_LINKS/com$n"
        # The registry keeps the mapping for later starts of the server; the link in dosdevices
        # is what the running one reads.
        wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$OSA_COM_LINKS/com$n" /f
        ln -sfn "$OSA_COM_LINKS/com$n" "$WINEPREFIX/dosdevices/com$n"
    done
}
