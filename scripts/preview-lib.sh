# shellcheck shell=bash
# Shared by run.sh and test-preview.sh (sourced, not run): building the
# preview, the Windows form of a path, and a virtual X display.

# preview_build ARCH: the cross build of the plug-in, the preview program and
# the lua51.dll fixture for ARCH (x86_64 or i686); sets PREVIEW_BUILD (the
# build folder) and PREVIEW_WINE (the wine-run.sh flavour).
preview_build() {
    case $1 in
        x86_64) PREVIEW_WINE=win64 ;;
        i686) PREVIEW_WINE=win32 ;;
        *) echo "preview: unknown architecture $1" >&2; return 2 ;;
    esac
    # shellcheck disable=SC2034  # for the scripts that source this one
    PREVIEW_BUILD=build/$PREVIEW_WINE
    bash scripts/build-windows.sh "$1" rivo_host >/dev/null
}

# The Windows form of a Unix path: Wine's drive Z: is the Unix root.
wine_path() {
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s' "${path//\//\\}"
}

# start_xvfb: a virtual display of its own, on the highest free number from
# :99 down (the low numbers are left to real displays); sets DISPLAY and
# XVFB_PID. The caller stops it (stop_xvfb).
start_xvfb() {
    local number tries
    for ((number = 99; number >= 20; number--)); do
        [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        for ((tries = 0; tries < 100; tries++)); do
            if DISPLAY=:$number xdpyinfo >/dev/null 2>&1; then
                export DISPLAY=:$number
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        # Taken meanwhile by another server, or too slow: the next number.
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    done
    XVFB_PID=
    echo "preview: no virtual X display could be started" >&2
    return 1
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}
