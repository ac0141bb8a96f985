#!/bin/sh
# tolvane-demo without a usable display: exit status 1 and one line of
# explanation, no Qt backtrace or core dump.
#   no-display.sh PROGRAM
set -u
program=$1
status=0

check() {
    label=$1
    shift
    out=$("$@" 2>&1)
    code=$?
    lines=$(printf '%s\n' "$out" | grep -vc 'XDG_RUNTIME_DIR')
    if [ "$code" -ne 1 ] || [ "$lines" -ne 1 ] || ! printf '%s\n' "$out" | grep -q '^tolvane-demo: '; then
        echo "FAIL $label: exit $code, output:"
        printf '%s\n' "$out"
        status=1
    else
        echo "ok   $label: $out"
    fi
}

check "no display at all" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"
check "unreachable display" env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4711 "$program"
exit $status
