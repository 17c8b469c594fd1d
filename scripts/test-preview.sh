#!/usr/bin/env bash
# The preview end to end with real input: the x86_64 build of the plug-in in
# the stand-in host under 64-bit Wine, with the real lua51.dll, in a virtual
# X display of its own, driven by X input events (tests/preview_test.py).
# Then the main job itself, scripts/run.sh, on both builds (the shipped i686
# file under 32-bit Wine included): given wrong input, and with a script that
# reads every column.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/preview-lib.sh

preview_build x86_64
# LuaJIT's lua51.dll too, for the per-pixel example under both runtimes.
bash scripts/build-windows.sh x86_64 luajit_lua51 >/dev/null
start_xvfb
trap stop_xvfb EXIT

work=build/preview-test
rm -rf "$work"
mkdir -p "$work"
status=0
# Each step waits a bounded time for its effect; this bounds the whole run
# too, should the program hang in a way no step notices.
timeout 900 python3 tests/preview_test.py "$PREVIEW_BUILD" "$work" || status=1

# Wrong paths and files, as users give them: run.sh and the program refuse or
# report, exit non-zero and keep every file (tests/run_test.py); every case
# on x86_64, one of each kind on the shipped i686 file.
bash scripts/build-windows.sh i686 rivo_host >/dev/null
mkdir -p "$work/wrong-input"
timeout 1800 python3 tests/run_test.py "$work/wrong-input" x86_64 i686 || status=1

# Graph 1 a sawtooth whose value at column k is k mod 256, every other graph
# the diagonal: a column read one off shows in every column.
python3 -c 'import sys
sys.path.insert(0, "tests")
from project_block import block
sys.stdout.buffer.write(block({0: ([(0, 255), (255, 0), (256, 255), (511, 0)], 4)}))' >"$work/sawtooth.block"
for arch in x86_64 i686; do
    out=$work/columns-$arch.txt
    log=$work/columns-$arch.log
    if ! timeout 900 bash scripts/run.sh "--$arch" --headless --open "$work/sawtooth.block" \
        --script tests/preview/columns.lua \
        --output "$out" --screenshot "$work/columns-$arch.png" >"$log" 2>&1; then
        echo "FAIL: run.sh --$arch with tests/preview/columns.lua failed (see $log)"
        status=1
    elif ! grep -qx 'text columns read wrong: 0' "$out"; then
        echo "FAIL: run.sh --$arch: every column read through the plug-in: $(grep -m1 '^text\|^error' "$out" || echo 'no result')"
        status=1
    else
        echo "ok:   run.sh --$arch: every column of a sawtooth read exactly through the plug-in"
    fi
done
exit "$status"
