#!/usr/bin/env bash
# The Windows builds, tested on real Win32 under Wine in a virtual X display:
# the x86_64 build under 64-bit Wine, then the shipped i686 file under 32-bit
# Wine. Each runs the graph suites, the host program, the static checks of the
# plug-in file and the Windows suite, which holds every check of the plug-in
# in one process; then the suite's Lua checks again in a process of their own
# with LuaJIT's lua51.dll, lua/test/getvalue_test.lua on the plug-in file in
# each fixture lua51.dll, and the storm with a fresh and a fixed seed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/preview-lib.sh

# One virtual display for the stage. Each architecture's Wine is kept
# running on it through that architecture's tests (wine-run.sh --keep), so
# that no test's program waits for Wine to start its own programs again, and
# ends before the display goes.
start_xvfb
finish() {
    bash scripts/wine-run.sh win64 --end
    bash scripts/wine-run.sh win32 --end
    stop_xvfb
}
trap finish EXIT

for arch in x86_64 i686; do
    if [ "$arch" = x86_64 ]; then
        echo "--- x86_64 under 64-bit Wine"
        wine=win64
    else
        echo "--- i686, the shipped file, under 32-bit Wine"
        wine=win32
    fi
    bash scripts/build-windows.sh "$arch"
    bash scripts/wine-run.sh "$wine" --keep
    ctest --preset "$wine"
    bash scripts/wine-run.sh "$wine" --end
done
