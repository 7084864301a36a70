#!/usr/bin/env bash
# Runs 32-bit Windows programs under Wine for the tests, headless, in a
# prefix of their own (never the user's ~/.wine).
#
#   wine.sh setup PREFIX                 create the prefix (slow the first time)
#   wine.sh run PREFIX DLLDIR EXE ARGS   run EXE with DLLDIR on the DLL search path
#   wine.sh cleanup PREFIX               stop its wineserver and remove the prefix
#
# Exits 77 (skipped) when this machine cannot run 32-bit x86 programs: Wine
# runs a 32-bit Windows program in a 32-bit Linux process, which needs the
# kernel's IA-32 emulation. Some virtual machines have none.
set -uo pipefail
action=$1 prefix=$2
shift 2

export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no prompt to install .NET or a browser engine
unset DISPLAY WAYLAND_DISPLAY

can_run_32bit() {
    local loader
    for loader in /usr/lib/wine/wine /usr/lib/i386-linux-gnu/wine/wine /lib/ld-linux.so.2; do
        if [ -x "$loader" ]; then
            "$loader" --version > /dev/null 2>&1
            [ $? -ne 126 ] && return 0
            return 1
        fi
    done
    return 1
}

if ! command -v wine > /dev/null; then
    echo "SKIP: wine is not installed"
    exit 77
fi
if [ "$action" != cleanup ] && ! can_run_32bit; then
    echo "SKIP: this machine cannot run 32-bit x86 programs (no IA-32 emulation), so Wine cannot run here" >&2
    exit 77
fi

case $action in
    setup)
        wineserver -k > /dev/null 2>&1
        rm -rf "$prefix"
        mkdir -p "$(dirname "$prefix")"
        wineboot -i > "$prefix.log" 2>&1 || { cat "$prefix.log"; exit 1; }
        wineserver -w
        echo "wine prefix ready: $prefix"
        ;;
    run)
        dlldir=$1
        shift
        [ -d "$prefix" ] || { echo "no wine prefix at $prefix (run the setup first)" >&2; exit 1; }
        export WINEPATH="Z:${dlldir//\//\\}"
        wine "$@"
        ;;
    cleanup)
        [ -d "$prefix" ] && wineserver -k > /dev/null 2>&1
        rm -rf "$prefix" "$prefix.log"
        ;;
    *)
        echo "usage: wine.sh setup|run|cleanup PREFIX ..." >&2
        exit 2
        ;;
esac
