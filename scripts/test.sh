#!/usr/bin/env bash
# The whole test suite from a fresh machine: installs what it needs, builds
# every target and runs every test stage. Exits non-zero if any stage fails.
# Ends with each stage's time and verdict: the wall-clock seconds, and the
# processor seconds (user + system) of the processes it waited for.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

# The processor seconds of every child this shell has waited for so far:
# cutime and cstime of /proc/PID/stat, in clock ticks.
ticks=$(getconf CLK_TCK)
children_cpu() {
    awk -v ticks="$ticks" '{ sub(/^.*\) /, ""); printf "%.1f", ($14 + $15) / ticks }' "/proc/$$/stat"
}

started=$(date +%s.%N)
summary=()
# run_timed NAME COMMAND...: runs it, notes its seconds and verdict; returns
# its status.
run_timed() {
    local name=$1 status=0 begin cpu_before
    shift
    begin=$(date +%s.%N)
    cpu_before=$(children_cpu)
    "$@" || status=$?
    summary+=("$(awk -v name="$name" -v wall="$(date +%s.%N)" -v begin="$begin" -v cpu="$(children_cpu)" \
        -v before="$cpu_before" -v verdict="$([ "$status" -eq 0 ] && echo passed || echo FAILED)" \
        'BEGIN { printf "  %-11s %7.1f s  %7.1f s cpu  %s", name, wall - begin, cpu - before, verdict }')")
    return "$status"
}

print_summary() {
    echo "time by stage (wall, processor):"
    printf '%s\n' "${summary[@]}"
    awk -v now="$(date +%s.%N)" -v started="$started" -v cpu="$(children_cpu)" \
        'BEGIN { printf "  %-11s %7.1f s  %7.1f s cpu\n", "total", now - started, cpu }'
}

if ! run_timed install bash scripts/install-deps.sh; then
    print_summary
    exit 1
fi

stages=(setup native sanitizers fuzz windows preview release)

failed=()
for stage in "${stages[@]}"; do
    echo "=== $stage ==="
    if ! run_timed "$stage" bash "scripts/test-$stage.sh"; then
        failed+=("$stage")
    fi
done

print_summary
passed=$((${#stages[@]} - ${#failed[@]}))
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED stages: ${failed[*]}"
    echo "stages: $passed passed, ${#failed[@]} failed"
    exit 1
fi
echo "all stages passed: ${stages[*]}"
echo "stages: $passed passed, 0 failed"
