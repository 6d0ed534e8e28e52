#!/usr/bin/env bash
# bash bench/clean_build_pinned.sh <clone> <cpus>
# A clean build and every test of a fresh clone, the whole job pinned to the CPUs given
# (`taskset -c 4,5`), as CI does it: `scripts/build.sh` with its defaults and no ccache, on as
# many jobs as CPUs, then `ctest` as `scripts/test.sh` runs it. The engines the suites start
# are children of the job, so they run on the same CPUs. Each compile's CPU seconds go to
# <clone>/cpu.log (`bench/cpu_time.sh` as the launcher, in place of ccache); the wall time of
# each phase to <clone>/phases.txt. The clone needs the T-SQL engine at ../shared/tsql-engine.
set -euo pipefail
clone=$(cd "$1" && pwd)
cpus=$2
jobs=$(tr ',' '\n' <<<"$cpus" | wc -l)
launcher=$(cd "$(dirname "$0")" && pwd)/cpu_time.sh
[ -x "$clone/../shared/tsql-engine/start" ] || { echo "no T-SQL engine beside $clone" >&2; exit 1; }
[ ! -e "$clone/build" ] || { echo "$clone/build exists: not a clean build" >&2; exit 1; }
export CCACHE_DISABLE=1 JOBS=$jobs CPU_TIME_LOG=$clone/cpu.log
: >"$CPU_TIME_LOG"
started=$(date +%s)
echo "start $(date -u +%H:%M:%S), CPUs $cpus, $jobs jobs, $(git -C "$clone" rev-parse --short HEAD)" >"$clone/phases.txt"
status=0
taskset -c "$cpus" bash "$clone/scripts/build.sh" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DCMAKE_C_COMPILER_LAUNCHER="$launcher" >"$clone/build.log" 2>&1 || status=$?
built=$(date +%s)
echo "build $((built - started)) s (status $status)" >>"$clone/phases.txt"
if [ "$status" = 0 ]; then
    taskset -c "$cpus" ctest --test-dir "$clone/build" --output-on-failure -j "$jobs" --timeout 900 \
        >"$clone/test.log" 2>&1 || status=$?
fi
tested=$(date +%s)
echo "tests $((tested - built)) s (status $status)" >>"$clone/phases.txt"
echo "total $((tested - started)) s, end $(date -u +%H:%M:%S)" >>"$clone/phases.txt"
exit $status
