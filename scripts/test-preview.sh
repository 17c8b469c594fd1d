#!/usr/bin/env bash
# The preview as users meet it:
#   - the README's first command, scripts/run.sh --headless, alone and with
#     --i686, each in a fresh clone where nothing has made build/ yet
#     (tests/first_run_test.py);
#   - end to end with real input: the x86_64 build of the plug-in in the
#     stand-in host under 64-bit Wine, with the real lua51.dll, in a virtual
#     X display of its own, driven by X input events (tests/preview_test.py);
#   - the paths and files users get wrong, given through run.sh and to the
#     program alone, on both builds (the shipped i686 file under 32-bit Wine
#     included), and a block read back through the plug-in column by column
#     (tests/run_test.py).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/preview-lib.sh

work=build/preview-test
rm -rf "$work"
mkdir -p "$work"
status=0
# RIVO_TEST_ONLY=REGEX runs only the cases whose names it matches, in each
# runner; a runner it leaves with nothing to run exits 5. The stage fails
# when no runner ran a case.
ran=
runner() {
    local code=0
    "$@" || code=$?
    case $code in
        0) ran=1 ;;
        5) [ -n "${RIVO_TEST_ONLY:-}" ] || status=1 ;;
        *) ran=1; status=1 ;;
    esac
}
runner timeout 2400 python3 tests/first_run_test.py "$work"

preview_build x86_64
# LuaJIT's lua51.dll too, for the examples under both runtimes.
bash scripts/build-windows.sh x86_64 luajit_lua51 >/dev/null
start_xvfb
trap stop_xvfb EXIT

# Each step waits a bounded time for its effect; this bounds the whole run
# too, should the program hang in a way no step notices.
runner timeout 900 python3 tests/preview_test.py "$PREVIEW_BUILD" "$work"

# Wrong paths and files, as users give them: refused or reported, a non-zero
# exit and every file kept; every case on x86_64, one of each kind on the
# shipped i686 file.
bash scripts/build-windows.sh i686 rivo_host >/dev/null
mkdir -p "$work/wrong-input"
runner timeout 1800 python3 tests/run_test.py "$work/wrong-input" x86_64 i686
if [ -z "$ran" ]; then
    echo "preview: no runner ran a case (RIVO_TEST_ONLY=${RIVO_TEST_ONLY:-})"
    status=1
fi
exit "$status"
