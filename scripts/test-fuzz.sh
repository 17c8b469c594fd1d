#!/usr/bin/env bash
# A bounded libFuzzer run of the graph model, starting from the committed
# seeds (CMake preset fuzz). New inputs it finds go to the build tree, never
# to the seeds.
# FUZZ_SECONDS sets the time (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus
# The whole output goes to a log; the stage fails on the fuzzer's own exit
# status (a finding, or a fuzzer that could not start or read its corpus)
# and on a run that executed no input at all.
log=build/fuzz/last-run.log
status=0
build/fuzz/graph/graph_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -max_len=12000 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/ \
    build/fuzz/corpus graph/fuzz_seeds >"$log" 2>&1 || status=$?
grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done|==|SUMMARY)|ERROR|crash' "$log" || true
# libFuzzer exits non-zero and leaves an artifact on any finding. Each kind
# on its own: one ls of all four patterns fails whenever one of them matches
# nothing, which read a crash as no finding.
for artifact in build/fuzz/crash-* build/fuzz/leak-* build/fuzz/timeout-* build/fuzz/oom-*; do
    if [ -e "$artifact" ]; then
        echo "fuzz: finding left in build/fuzz/: $artifact"
        exit 1
    fi
done
if [ "$status" -ne 0 ]; then
    echo "fuzz: graph_fuzz exited with status $status; its output is in $log"
    exit 1
fi
units=$(sed -n 's/^stat::number_of_executed_units: *\([0-9][0-9]*\).*/\1/p' "$log")
if [ "${units:-0}" -eq 0 ]; then
    echo "fuzz: graph_fuzz executed no input; its output is in $log"
    exit 1
fi
echo "fuzz: no finding"
