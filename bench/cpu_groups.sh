#!/usr/bin/env bash
# bash bench/cpu_groups.sh <cpu.log>...
# Sums the CPU seconds of a log of bench/cpu_time.sh ("<seconds><TAB><output>") by group:
# handler units, the lower layers' units, the test programs' units, the test support
# libraries, precompiled headers, benchmarks, tools and links; one column per log.
set -euo pipefail
awk -F'\t' '
function group(o) {
    if (o !~ /\.(o|gch)$/) return "9 links (as the launcher counts them)"
    if (o ~ /\.gch$/) return "5 precompiled headers"
    if (o ~ /^src\/CMakeFiles\/vantoq_(httppost|openapi)[^\/]*\.dir\//) return "1 handler units"
    if (o ~ /^src\//) return "2 lower-layer units"
    if (o ~ /^tests\/CMakeFiles\/vantoq_testsupport/) return "4 test support units"
    if (o ~ /^tests\//) return "3 test program units"
    if (o ~ /^bench\//) return "6 benchmark units"
    return "7 tools units"
}
FNR == 1 { file++; names[file] = FILENAME }
{ g = group($2); seen[g] = 1; sum[g, file] += $1; n[g, file]++; total[file] += $1 }
END {
    printf "%-40s", "group"
    for (f = 1; f <= file; f++) printf " | %-28s", names[f]
    printf "\n"
    cmd = "sort"
    for (g in seen) {
        line = sprintf("%-40s", substr(g, 3))
        for (f = 1; f <= file; f++)
            line = line sprintf(" | %4d: %8.1f s, mean %5.2f", n[g, f], sum[g, f], n[g, f] ? sum[g, f] / n[g, f] : 0)
        print substr(g, 1, 1) line | cmd
    }
    close(cmd)
    printf " %-40s", "all"
    for (f = 1; f <= file; f++) printf " | %14.1f s           ", total[f]
    printf "\n"
}' "$@" | sed 's/^[0-9]//'
