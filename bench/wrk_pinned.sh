#!/usr/bin/env bash
# POST /ping with the servers pinned to 2 CPUs (SERVER_CPUS, default 4,5) and wrk -t2
# -c64 on two others (WRK_CPUS, default 6,7): Go's net/http, and ping_server on the
# worker pool and inline, once with the thread counts the engine sizes from the CPUs it
# may use (sched_getaffinity) and once with the machine-wide counts of 8 network threads
# and 32 workers. The peers are interleaved over ROUNDS rounds (default 3), medians
# reported. Needs wrk and go; builds build-bench/ if missing.
# Usage: bash bench/wrk_pinned.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-5}
SERVER_CPUS=${SERVER_CPUS-4,5}
WRK_CPUS=${WRK_CPUS-6,7}
command -v wrk >/dev/null || { echo "needs wrk (scripts/install-bench-deps.sh, or apt-get install wrk)"; exit 1; }
bench_dir=${BENCH_BUILD_DIR:-build-bench}
if [ ! -x "$bench_dir/bench/ping_server" ]; then
  cmake -S . -B "$bench_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOQ_BUILD_BENCH=ON -DVANTOQ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$bench_dir" -j "${JOBS:-2}" --target ping_server >/dev/null
fi
source bench/wrk_lib.sh

work=$(mktemp -d)
trap stop_servers EXIT
build_go_peer "$work/peer"
cat > "$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
LUA

port=18180
"${server_on[@]}" "$work/peer" -addr "127.0.0.1:$port" &
pids+=($!)
add_peer "Go net/http" "http://127.0.0.1:$port/ping" "$work/post.lua"
declare -a thread_counts=("$port:go")
# ours <label> <env…>: one more ping_server with that environment.
ours() {
  local label=$1
  shift
  port=$((port + 1))
  env "$@" "${server_on[@]}" "$bench_dir/bench/ping_server" "127.0.0.1:$port" "$work/logs-$port" >/dev/null &
  pids+=($!)
  thread_counts+=("$port:$!")
  add_peer "$label" "http://127.0.0.1:$port/ping" "$work/post.lua"
}
ours "pool, sized from the CPUs"
ours "pool, 8 network threads + 32 workers" PING_IO_THREADS=8 PING_WORKERS=32
ours "inline, sized from the CPUs" PING_INLINE=1
ours "inline, 8 network threads + 32 workers" PING_INLINE=1 PING_IO_THREADS=8 PING_WORKERS=32
for p in $(seq 18180 "$port"); do wait_port "$p"; done
echo "threads per server: $(for t in "${thread_counts[@]:1}"; do ls "/proc/${t#*:}/task" | wc -l; done | paste -sd' ') (in the order below, Go left out)"

run_rounds "$secs"
echo "servers on CPUs ${SERVER_CPUS:-any}, wrk $WRK_ARGS on ${WRK_CPUS:-any}, $ROUNDS rounds of ${secs} s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
report 0 "POST /ping, servers on 2 CPUs, medians"
