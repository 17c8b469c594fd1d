#!/usr/bin/env bash
# Benchmark, not a test: the cost of one getvalue call, measured side by side
# in one run, with the cost of an empty loop subtracted:
#   - rivo.grapheditor.getvalue in lua5.1 and luajit on 2-, 8- and 32-point
#     graphs and on a graph never shaped (as in a process where the plug-in
#     never started);
#   - the floor, getvalue(64, t): the same call, conversions and push without
#     an evaluation, which no C API function can undercut;
#   - pure-Lua evaluations of the same 32-point curve (a scan, a bisection
#     and a 512-entry table), the best of which is what a script could do
#     without the module;
#   - rivo_grapheditor.jit's getvalue under luajit against the first one, the
#     512-entry table read and the empty loop, in a compiled loop and again
#     with jit.off().
# Rounds alternate between the interpreters. Every figure and every ratio is
# the median over the rounds (a ratio is taken in each round, then the
# median), so that one noisy round cannot flip a verdict. Instructions per
# call under callgrind (lua5.1) follow; they hold still on a busy machine
# where times do not. The ratios are printed with their goals: getvalue to
# the floor at most 1.06 in instructions under lua5.1 and 1.10 in time under
# luajit; rivo_grapheditor.jit's getvalue at most 1.0 times the table read,
# both beyond the empty loop, in a compiled loop. Last, what a change of a
# graph costs now that the next read rebuilds its table. And the loading
# lines run again in one state, as a host runs a script's chunk on every
# frame: package.loadlib's line and require's, for both modules, beside one
# table read, in ns per run (CALLS / 10 runs a round, their empty loop
# subtracted).
# CALLS, ROUNDS and CG_CALLS change the sizes.
#
#   bench-lua.sh --wine   the same under Wine with LuaJIT's luajit.exe and
#                         the x86_64 plug-in file (graphs never shaped there)
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${CALLS:-2000000}
rounds=${ROUNDS:-9}
cg_calls=${CG_CALLS:-100000}
bench=lua/bench/getvalue_bench.lua
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if [ "${1:-}" = "--wine" ]; then
    bash scripts/build-windows.sh x86_64 rivo_grapheditor luajit_lua51 >/dev/null
    luajit_exe=build/win64/luajit-build/src/luajit.exe
    plugin=build/win64/bin/rivo_grapheditor.auf
    for ((r = 0; r < rounds; r++)); do
        bash scripts/wine-run.sh win64 "$luajit_exe" "$bench" "$plugin" time "$calls" | tr -d '\r' |
            sed "s/^/luajit\t/" >>"$out/times"
    done
    interpreters="luajit"
    where="Wine, luajit.exe and the x86_64 plug-in file"
else
    bash scripts/install-deps.sh
    cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build/native -j2 --target rivo_grapheditor_bench value_tables_bench >/dev/null
    so=build/native/lua/rivo_grapheditor_bench.so
    for ((r = 0; r < rounds; r++)); do
        for interpreter in lua5.1 luajit; do
            "$interpreter" "$bench" "$so" time "$calls" | sed "s/^/$interpreter\t/" >>"$out/times"
        done
    done
    for c in empty floor getvalue_2 getvalue_8 getvalue_32 getvalue_unshaped lua_scan lua_bisect lua_table; do
        valgrind --tool=callgrind --callgrind-out-file=/dev/null lua5.1 "$bench" "$so" count "$c" "$cg_calls" 2>&1 |
            sed -n "s/.*Collected : \([0-9]*\).*/callgrind\t$c\t\1/p" >>"$out/times"
    done
    interpreters="lua5.1 luajit"
    where="Linux"
fi

awk -v calls="$calls" -v cg_calls="$cg_calls" -v interpreters="$interpreters" -v where="$where" -F '\t' '
    $1 == "callgrind" { ir[$2] = $3; next }
    { k = ++n[$1, $2]; v[$1, $2, k] = $3; if (k > rounds) rounds = k; has[$1, $2] = 1 }
    function median(list, count,    i, j, x) {
        for (i = 2; i <= count; i++) {
            x = list[i]
            for (j = i - 1; j >= 1 && list[j] > x; j--) list[j + 1] = list[j]
            list[j + 1] = x
        }
        return count % 2 ? list[(count + 1) / 2] : (list[count / 2] + list[count / 2 + 1]) / 2
    }
    function emptyOf(c) { return c ~ /^load_/ ? "load_empty" : c ~ /@interp$/ ? "empty@interp" : "empty" }
    function runsOf(c) { return c ~ /^load_/ ? int(calls / 10) : calls }
    # ns per call beyond the empty loop, median of the rounds.
    function ns(f, c,    k, list, e) {
        e = emptyOf(c)
        for (k = 1; k <= n[f, c]; k++) list[k] = (v[f, c, k] - v[f, e, k]) / runsOf(c) * 1e9
        return median(list, n[f, c])
    }
    function raw(f, c,    k, list) {
        for (k = 1; k <= n[f, c]; k++) list[k] = v[f, c, k] / calls * 1e9
        return median(list, n[f, c])
    }
    # a / b, both beyond the empty loop, taken per round; the median.
    function ratio(f, a, b,    k, list, e) {
        e = emptyOf(a)
        for (k = 1; k <= n[f, a]; k++) list[k] = (v[f, a, k] - v[f, e, k]) / (v[f, b, k] - v[f, e, k])
        return median(list, n[f, a])
    }
    function per(c) { return (ir[c] - ir["empty"]) / cg_calls }
    function mark(r, goal) { return r <= goal ? "met" : "NOT MET" }
    function cell(f, c) { return has[f, c] ? sprintf("%10.2f", ns(f, c)) : sprintf("%10s", "-") }
    END {
        label["floor"] = "floor: getvalue(64, t)"
        label["getvalue_2"] = "getvalue, 2-point graph"
        label["getvalue_8"] = "getvalue, 8-point graph"
        label["getvalue_32"] = "getvalue, 32-point graph"
        label["getvalue_unshaped"] = "getvalue, graph never shaped"
        label["jit_2"] = "jit getvalue, 2-point graph"
        label["jit_8"] = "jit getvalue, 8-point graph"
        label["jit_32"] = "jit getvalue, 32-point graph"
        label["jit_unshaped"] = "jit getvalue, graph never shaped"
        label["lua_scan"] = "pure Lua, 32 points: scan"
        label["lua_bisect"] = "pure Lua, 32 points: bisection"
        label["lua_table"] = "pure Lua, 32 points: 512-entry table"
        m = split("floor getvalue_2 getvalue_8 getvalue_32 getvalue_unshaped jit_2 jit_8 jit_32 jit_unshaped lua_scan lua_bisect lua_table", order, " ")
        lua51 = interpreters ~ /lua5.1/

        printf "%s: ns per call, median of %d rounds of %d calls, empty loop subtracted", where, rounds, calls
        if (lua51) printf "; instructions per call\nin lua5.1 under callgrind (%d calls, empty loop subtracted)", cg_calls
        printf "\n%-38s %10s %10s %16s %14s\n", "", "lua5.1 ns", "luajit ns", "luajit jit.off", "lua5.1 instr"
        printf "%-38s %10s %10.2f %16.2f %14s\n", "(empty loop, subtracted)", lua51 ? sprintf("%10.2f", raw("lua5.1", "empty")) : "-", raw("luajit", "empty"), raw("luajit", "empty@interp"), "-"
        for (k = 1; k <= m; k++) {
            c = order[k]
            if (!has["luajit", c]) continue
            printf "%-38s %s %s %16s %14s\n", label[c], cell("lua5.1", c), cell("luajit", c), has["luajit", c "@interp"] ? sprintf("%16.2f", ns("luajit", c "@interp")) : "-", (c in ir) ? sprintf("%14.1f", per(c)) : "-"
        }

        printf "\nrivo_grapheditor.jit under luajit: getvalue and the table read beyond the empty loop\n"
        printf "%-30s %9s %9s %9s %9s %12s %-12s %12s %12s\n", "compiled loop (ns)", "jit", "getvalue", "table", "empty", "jit / table", " goal", "getvalue /", "jit.off: jit"
        printf "%-30s %9s %9s %9s %9s %12s %-12s %12s %12s\n", "", "", "", "", "", "", "", "table", "/ getvalue"
        split("2 8 32 unshaped", graphs, " ")
        for (k = 1; k <= 4; k++) {
            g = graphs[k]
            if (!has["luajit", "jit_" g]) continue
            rj = ratio("luajit", "jit_" g, "lua_table")
            printf "%-30s %9.2f %9.2f %9.2f %9.2f %12.3f %-12s %12.3f %12.3f\n", substr(label["jit_" g], 15), ns("luajit", "jit_" g), ns("luajit", "getvalue_" g), ns("luajit", "lua_table"), raw("luajit", "empty"), rj, " <= 1.0 " mark(rj, 1.0), ratio("luajit", "getvalue_" g, "lua_table"), ratio("luajit", "jit_" g "@interp", "getvalue_" g "@interp")
        }
        printf "(with jit.off(), ns: table %.2f, empty loop %.2f)\n", ns("luajit", "lua_table@interp"), raw("luajit", "empty@interp")

        printf "\nthe loading lines run again in one state (ns per run, median of %d rounds of %d runs, empty loop subtracted)\n", rounds, int(calls / 10)
        printf "%-64s %10s %10s\n", "", "lua5.1", "luajit"
        label["load_first_loadlib"] = "assert(package.loadlib(FILE, \"luaopen_rivo_grapheditor\"))()"
        label["load_jit_loadlib"] = "assert(package.loadlib(FILE, \"luaopen_rivo_grapheditor_jit\"))()"
        label["load_first_require"] = "require \"rivo_grapheditor\""
        label["load_jit_require"] = "require \"rivo_grapheditor.jit\""
        label["load_table_read"] = "a table read: grapheditor.getvalue"
        split("load_first_loadlib load_jit_loadlib load_first_require load_jit_require load_table_read", loads, " ")
        for (k = 1; k <= 5; k++) {
            c = loads[k]
            if (has["luajit", c]) printf "%-64s %s %s\n", label[c], cell("lua5.1", c), cell("luajit", c)
        }

        if (!lua51) exit
        printf "\ngetvalue / floor, side by side in this run, with the goals\n"
        printf "%-30s %12s %15s %-16s %12s %-16s\n", "", "lua5.1 time", "lua5.1 instr", " goal", "luajit time", " goal"
        for (k = 2; k <= 5; k++) {
            c = order[k]
            ri = per(c) / per("floor"); rj = ratio("luajit", c, "floor")
            printf "%-30s %12.3f %15.3f %-16s %12.3f %-16s\n", substr(label[c], 11), ratio("lua5.1", c, "floor"), ri, " <= 1.06 " mark(ri, 1.06), rj, " <= 1.10 " mark(rj, 1.10)
        }
        printf "(lua5.1 is judged by instructions, which hold still; its time is shown beside them)\n"

        split("lua_scan lua_bisect lua_table", names, " ")
        for (f in interp) delete interp[f]
        bl = ""; bj = ""; bi = ""
        for (k = 1; k <= 3; k++) {
            c = names[k]
            if (bl == "" || ns("lua5.1", c) < ns("lua5.1", bl)) bl = c
            if (bj == "" || ns("luajit", c) < ns("luajit", bj)) bj = c
            if (bi == "" || per(c) < per(bi)) bi = c
        }
        printf "\nbest pure Lua / getvalue, 32-point graph: lua5.1 time %.2f (%s), instr %.2f (%s); luajit time %.2f (%s)\n", ratio("lua5.1", bl, "getvalue_32"), substr(bl, 5), per(bi) / per("getvalue_32"), substr(bi, 5), ratio("luajit", bj, "getvalue_32"), substr(bj, 5)
    }
' "$out/times"

if [ "${1:-}" != "--wine" ]; then
    echo
    build/native/graph/value_tables_bench "$rounds"
fi
