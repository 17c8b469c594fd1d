#!/usr/bin/env bash
# Runs a Windows program under Wine:
#   wine-run.sh win64|win32 PROGRAM [ARGS...]
# Used by ctest as the cross-compiling emulator. The prefixes live outside
# the work tree, under $RIVO_WINE_ROOT (~/.cache/rivo-wine unless set), and
# are made on first use; 32-bit Wine needs qemu-i386 set up first
# (scripts/setup-wine32.sh).
#   wine-run.sh win64|win32 --wait SECONDS
# waits, at most that long, until every Wine process of the prefix has ended
# (the desktop process among them), so that the X display they used can go.
#   wine-run.sh win64|win32 --running
# exits with status 0 when Wine runs in the prefix, 1 when it does not.
#   wine-run.sh win64|win32 --keep
# starts the prefix's Wine and keeps it running for the programs that follow,
# until --end: its server and the programs Wine runs beside every program
# (services, devices), started once, with no one's output, on the X display
# of DISPLAY. A program then starts at once, where 32-bit Wine under qemu
# otherwise spends about 5 s starting them again for each. Every program
# run meanwhile must use that display.
#   wine-run.sh win64|win32 --end
# ends the prefix's Wine: its server and every program in it.
set -euo pipefail
arch=$1
shift
export WINEPREFIX=${RIVO_WINE_ROOT:-$HOME/.cache/rivo-wine}/$arch
export WINEDEBUG=${WINEDEBUG:--all}
# No installer dialogs for .NET or HTML, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
# The plug-in speaks Shift-JIS to the ANSI window functions: code page 932.
export LC_ALL=${RIVO_WINE_LOCALE:-ja_JP.UTF-8}
export WINEARCH=$arch
# The server is native code for both: under qemu it would only be slower.
export WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
case ${1:-} in
    --wait)
        timeout "$2" "$WINESERVER" -w 2>/dev/null || true
        exit 0 ;;
    --running)
        # Waiting for the server returns at once when none runs.
        if timeout 1 "$WINESERVER" -w 2>/dev/null; then
            exit 1
        fi
        exit 0 ;;
    --end)
        "$WINESERVER" -k 2>/dev/null || true
        timeout 30 "$WINESERVER" -w 2>/dev/null || true
        exit 0 ;;
esac
mkdir -p "$(dirname "$WINEPREFIX")"
case $arch in
    win64) loader=/usr/lib/wine/wine64 ;;
    win32) loader=/usr/lib/wine/wine ;;
    *) echo "wine-run.sh: unknown arch $arch" >&2; exit 2 ;;
esac
# Settings made once per prefix (the first call also makes the prefix).
if [ ! -e "$WINEPREFIX/system.reg" ]; then
    echo "wine-run.sh: making the Wine prefix $WINEPREFIX (once; up to a few minutes)" >&2
fi
# A program that crashes must end with its backtrace on stderr, not wait in
# Wine's crash dialog for a click that never comes.
if ! grep -qs '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg"; then
    "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
        echo "wine-run.sh: could not turn Wine's crash dialog off in $WINEPREFIX" >&2
fi
# The preview's windows draw their own title bars and frames, as on
# Windows, instead of leaving them to an X window manager that may not be
# there: a setting for that one program.
if ! grep -qs 'AppDefaults\\\\rivo_host.exe\\\\X11 Driver' "$WINEPREFIX/user.reg"; then
    "$loader" reg add 'HKCU\Software\Wine\AppDefaults\rivo_host.exe\X11 Driver' /v Decorated /d N /f \
        >/dev/null 2>&1 || echo "wine-run.sh: could not set the preview's window frames in $WINEPREFIX" >&2
fi
# Wine hands the preview's windows to the X window manager, and before it
# hides one it waits up to 2 s for the manager to have taken it: on a display
# with no window manager (the virtual ones), 6 s of waiting in every run.
# There Wine keeps the preview's windows to itself (Managed N); on a display
# with a window manager it hands them over as usual.
if [ -n "${DISPLAY:-}" ]; then
    key='HKCU\Software\Wine\AppDefaults\rivo_host.exe\X11 Driver'
    kept=$(awk '/^\[/ { here = index($0, "AppDefaults\\\\rivo_host.exe\\\\X11 Driver]") > 0; next }
                here && /^"Managed"="N"/ { print "yes" }' "$WINEPREFIX/user.reg" 2>/dev/null || true)
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        [ -z "$kept" ] || "$loader" reg delete "$key" /v Managed /f >/dev/null 2>&1 || true
    elif [ -z "$kept" ]; then
        "$loader" reg add "$key" /v Managed /d N /f >/dev/null 2>&1 ||
            echo "wine-run.sh: could not keep the preview's windows from the window manager in $WINEPREFIX" >&2
    fi
fi
# Wine draws the caption buttons with its own Marlett font (Debian's
# fonts-wine), which a prefix made before the font was there lacks.
fonts=$WINEPREFIX/drive_c/windows/Fonts
if [ -d "$fonts" ] && [ ! -e "$fonts/marlett.ttf" ] && [ -e /usr/share/wine/fonts/marlett.ttf ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
fi
if [ "${1:-}" = --keep ]; then
    # A server's persistence is set when it starts: one still running (after
    # the settings above, say) ends first.
    timeout 60 "$WINESERVER" -w 2>/dev/null || true
    if ! "$WINESERVER" -p >/dev/null 2>&1 </dev/null; then
        echo "wine-run.sh: could not keep Wine running in $WINEPREFIX" >&2
        exit 1
    fi
    "$loader" wineboot >/dev/null 2>&1 </dev/null
    exit 0
fi
exec "$loader" "$@"
