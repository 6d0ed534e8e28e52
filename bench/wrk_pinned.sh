#!/usr/bin/env bash
# POST /ping on the worker pool and inline with ping_server pinned to 2 CPUs: the thread
# counts sized from those CPUs against the machine-wide counts of 8 network threads and 32
# workers, in the same run. wrk runs on other CPUs (-t2 -c64, keep-alive), loopback only.
# Usage: bash bench/wrk_pinned.sh [seconds]   (needs wrk; builds build-bench/ if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-5}
command -v wrk >/dev/null || { echo "needs wrk (scripts/install-bench-deps.sh, or apt-get install wrk)"; exit 1; }
[ -x build-bench/bench/ping_server ] || {
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOQ_BUILD_BENCH=ON -DVANTOQ_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench -j2 --target ping_server >/dev/null
}
server_cpus=${SERVER_CPUS:-6,7}
wrk_cpus=${WRK_CPUS:-0-3}
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cat > "$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
LUA

# run <label> <env…>: starts the server with that environment, prints req/s and p99.
run() {
  local label=$1
  shift
  env "$@" taskset -c "$server_cpus" build-bench/bench/ping_server 127.0.0.1:18181 "$work/logs" >/dev/null &
  pid=$!
  sleep 0.5
  local threads
  threads=$(ls "/proc/$pid/task" | wc -l)
  taskset -c "$wrk_cpus" wrk -t2 -c64 -d1s -s "$work/post.lua" http://127.0.0.1:18181/ping >/dev/null
  taskset -c "$wrk_cpus" wrk -t2 -c64 -d"${secs}s" --latency -s "$work/post.lua" http://127.0.0.1:18181/ping |
    awk -v l="$label" -v t="$threads" '/Requests\/sec/ {r=$2} / 99%/ {p=$2} END {printf "| %s | %s | %s | %s |\n", l, t, r, p}'
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

echo "| ping_server on CPUs $server_cpus | threads | req/s | p99 |"
echo "|---|---|---|---|"
run "pool, sized from the CPUs"
run "pool, 8 network threads + 32 workers" PING_IO_THREADS=8 PING_WORKERS=32
run "inline, sized from the CPUs" PING_INLINE=1
run "inline, 8 network threads + 32 workers" PING_INLINE=1 PING_IO_THREADS=8 PING_WORKERS=32
