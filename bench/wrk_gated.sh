#!/usr/bin/env bash
# A gated request with a session in Redis: POST /vantoq/bench.gated through ping_server's
# real router (the cookie renewal, waiting for Redis on the network thread) and the gate's
# session look-up on the pooled route, against the Go peer making the same Redis commands
# per request (MGET of the index, EXISTS, the two EXPIREs in one round trip; the gate takes
# the renewal's finding), and the Go peer making the calls our server made before (six
# round trips: the EXPIREs one by one, the gate's own MGET and EXISTS). One redis-server
# for all, the peers interleaved over ROUNDS rounds (default 3), medians reported.
# Needs wrk, redis-server and go; builds build-bench/ if missing. With
# PING_SERVER_BEFORE=<another build's ping_server> that build is measured beside this one.
# Usage: bash bench/wrk_gated.sh [seconds]
#   SERVER_CPUS (default 4,5), REDIS_CPUS (default 6), WRK_CPUS (default 7), WRK_ARGS (-t1 -c64)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-5}
SERVER_CPUS=${SERVER_CPUS-4,5}
REDIS_CPUS=${REDIS_CPUS-6}
WRK_CPUS=${WRK_CPUS-7}
WRK_ARGS=${WRK_ARGS:--t1 -c64}
for tool in wrk redis-server; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-bench-deps.sh)"; exit 1; }
done
bench_dir=${BENCH_BUILD_DIR:-build-bench}
if [ ! -x "$bench_dir/bench/ping_server" ]; then
  cmake -S . -B "$bench_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOQ_BUILD_BENCH=ON -DVANTOQ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$bench_dir" -j "${JOBS:-2}" --target ping_server
fi
source bench/wrk_lib.sh
bin=$(realpath "$bench_dir/bench/ping_server")

work=$(mktemp -d)
redis_port=18190
ours_port=18191
go_port=18192
go_old_port=18193
before_port=18194
before_bin=${PING_SERVER_BEFORE:-}
session=benchsession
appid=benchapp
trap stop_servers EXIT
build_go_peer "$work/peer"

redis_on=()
[ -n "$REDIS_CPUS" ] && redis_on=(taskset -c "$REDIS_CPUS")
"${redis_on[@]}" redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no \
  --dir "$work" >/dev/null &
pids+=($!)
wait_port "$redis_port"

mkdir -p "$work/ours"
printf '[httpserver]\naddr = "127.0.0.1:%s"\nappid = "%s"\n[database]\nsource = "server=db;database=erp"\n[redisdb]\nserver = "127.0.0.1:%s"\n' \
  "$ours_port" "$appid" "$redis_port" > "$work/ours/vantoqsrv.toml"
(cd "$work/ours" && PING_REDIS="127.0.0.1:$redis_port" PING_SESSION="$session" \
  exec "${server_on[@]}" "$bin" "127.0.0.1:$ours_port" "$work/ours/logs" >/dev/null) &
pids+=($!)
if [ -n "$before_bin" ]; then
  mkdir -p "$work/before"
  sed "s/127.0.0.1:$ours_port/127.0.0.1:$before_port/" "$work/ours/vantoqsrv.toml" > "$work/before/vantoqsrv.toml"
  (cd "$work/before" && PING_REDIS="127.0.0.1:$redis_port" PING_SESSION="$session" \
    exec "${server_on[@]}" "$before_bin" "127.0.0.1:$before_port" "$work/before/logs" >/dev/null) &
  pids+=($!)
  wait_port "$before_port"
fi
"${server_on[@]}" "$work/peer" -addr "127.0.0.1:$go_port" -redis "127.0.0.1:$redis_port" -appid "$appid" &
pids+=($!)
"${server_on[@]}" "$work/peer" -addr "127.0.0.1:$go_old_port" -redis "127.0.0.1:$redis_port" -appid "$appid" -old &
pids+=($!)
for p in $ours_port $go_port $go_old_port; do wait_port "$p"; done

cat > "$work/gated.lua" <<LUA
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Cookie"] = "vantoqsession=$session"
LUA
# Both must find the session (the same reply body), or the figures mean nothing.
for port in $ours_port $go_port $go_old_port ${before_bin:+$before_port}; do
  reply=$(curl -s -X POST -H "Cookie: vantoqsession=$session" -d '{}' "http://127.0.0.1:$port/vantoq/bench.gated")
  [ "$reply" = '{"data":"U1","errcode":0}' ] || { echo "port $port answered: $reply"; exit 1; }
done

add_peer "Go net/http + RESP client, same Redis calls" "http://127.0.0.1:$go_port/vantoq/bench.gated" "$work/gated.lua"
add_peer "Go, the calls our server made before (6 round trips)" "http://127.0.0.1:$go_old_port/vantoq/bench.gated" "$work/gated.lua"
add_peer "ping_server: renewal parked on the network thread, then the gate (pooled route)" "http://127.0.0.1:$ours_port/vantoq/bench.gated" "$work/gated.lua"
if [ -n "$before_bin" ]; then
  add_peer "before: ping_server (PING_SERVER_BEFORE)" "http://127.0.0.1:$before_port/vantoq/bench.gated" "$work/gated.lua"
fi
run_rounds "$secs"
echo "servers on CPUs ${SERVER_CPUS:-any}, redis-server on ${REDIS_CPUS:-any}, wrk $WRK_ARGS on ${WRK_CPUS:-any}, $ROUNDS rounds of ${secs} s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
report 0 "gated request with a session in Redis, medians"
