#!/usr/bin/env bash
# Load test of POST /ping through the HTTP engine against Go's net/http answering the
# same bytes and nginx serving a 30-byte static file: same machine, same run, keep-alive,
# the peers interleaved over ROUNDS rounds (default 3), medians reported.
# Also reports the engine's idle RSS and what 1,000 idle keep-alive connections add.
# Needs wrk, nginx and go (Debian packages wrk, nginx-light, golang-go); builds
# build-bench/ if missing. With a built server binary (build/src/vantoqsrv, or
# $VANTOQSRV_BIN) it also measures POST /ping through the whole server: classifier,
# engine, middleware and router. With PING_SERVER_BEFORE=<another build's ping_server>
# that build is measured beside this one (pooled, inline, idle connections), and with
# VANTOQSRV_BEFORE=<another build's vantoqsrv> that whole server beside this one.
# Usage: bash bench/wrk_ping.sh [seconds]   (SERVER_CPUS, WRK_CPUS, WRK_ARGS, ROUNDS: see wrk_lib.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-5}
for tool in wrk nginx; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "needs $tool (scripts/install-bench-deps.sh, or apt-get install wrk nginx-light)"; exit 1; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
bench_dir=${BENCH_BUILD_DIR:-build-bench}
if [ ! -x "$bench_dir/bench/ping_server" ]; then
  cmake -S . -B "$bench_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOQ_BUILD_BENCH=ON -DVANTOQ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$bench_dir" -j "${JOBS:-2}" --target ping_server
fi
source bench/wrk_lib.sh

work=$(mktemp -d)
ping_port=18080
nginx_port=18081
inline_port=18082
full_port=18083
go_port=18084
before_port=18085
before_inline_port=18086
before_full_port=18087
before_bin=${PING_SERVER_BEFORE:-}
full_bin=$(realpath "${VANTOQSRV_BIN:-build/src/vantoqsrv}" 2>/dev/null || true)
cleanup() {
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  stop_servers
}
trap cleanup EXIT
build_go_peer "$work/peer"

mkdir -p "$work/www" "$work/logs"
printf '{"data":"pong","errcode":0}\r\n' > "$work/www/ping.json"  # 30 bytes
# As many nginx workers as the servers' CPUs.
cat > "$work/nginx.conf" <<CONF
worker_processes ${NGINX_WORKERS:-auto};
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx-access.log;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
"${server_on[@]}" "$nginx_bin" -c "$work/nginx.conf"

"${server_on[@]}" "$bench_dir/bench/ping_server" "127.0.0.1:$ping_port" "$work/logs" >/dev/null &
server_pid=$!
pids+=("$server_pid")
PING_INLINE=1 "${server_on[@]}" "$bench_dir/bench/ping_server" "127.0.0.1:$inline_port" "$work/logs-inline" >/dev/null &
pids+=($!)
"${server_on[@]}" "$work/peer" -addr "127.0.0.1:$go_port" &
pids+=($!)
if [ -n "$before_bin" ]; then
  "${server_on[@]}" "$before_bin" "127.0.0.1:$before_port" "$work/logs-before" >/dev/null &
  before_pid=$!
  pids+=("$before_pid")
  PING_INLINE=1 "${server_on[@]}" "$before_bin" "127.0.0.1:$before_inline_port" "$work/logs-before-inline" >/dev/null &
  pids+=($!)
  wait_port "$before_port"
  wait_port "$before_inline_port"
fi
if [ -x "$full_bin" ]; then
  mkdir -p "$work/full"
  # /ping needs neither the database nor Redis; the addresses only have to be there.
  printf '[httpserver]\naddr = "127.0.0.1:%s"\n[database]\nsource = "server=db;database=erp"\n[redisdb]\nserver = "127.0.0.1:1"\n' \
    "$full_port" \
    > "$work/full/vantoqsrv.toml"
  (cd "$work/full" && exec "${server_on[@]}" "$full_bin" >/dev/null 2>&1) &
  full_pid=$!
  pids+=($!)
fi
before_full_bin=$(realpath "${VANTOQSRV_BEFORE:-}" 2>/dev/null || true)
if [ -x "$before_full_bin" ]; then
  mkdir -p "$work/full-before"
  sed "s/:$full_port\"/:$before_full_port\"/" "$work/full/vantoqsrv.toml" > "$work/full-before/vantoqsrv.toml"
  (cd "$work/full-before" && exec "${server_on[@]}" "$before_full_bin" >/dev/null 2>&1) &
  before_full_pid=$!
  pids+=($!)
  wait_port "$before_full_port"
fi
for p in $ping_port $inline_port $go_port $nginx_port; do wait_port "$p"; done
[ -x "$full_bin" ] && wait_port "$full_port"
# The whole servers' RSS before any request.
[ -x "$full_bin" ] && sleep 1 && full_idle_rss=$(awk '/VmRSS/ {print $2}' "/proc/$full_pid/status")
[ -x "$before_full_bin" ] && before_full_idle_rss=$(awk '/VmRSS/ {print $2}' "/proc/$before_full_pid/status")

rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
idle_rss=$(rss_kib "$server_pid")

cat > "$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
LUA

add_peer "Go net/http, POST /ping" "http://127.0.0.1:$go_port/ping" "$work/post.lua"
add_peer "nginx, GET 30-byte file" "http://127.0.0.1:$nginx_port/ping.json"
add_peer "engine, POST /ping on the worker pool" "http://127.0.0.1:$ping_port/ping" "$work/post.lua"
add_peer "engine, POST /ping inline" "http://127.0.0.1:$inline_port/ping" "$work/post.lua"
if [ -n "$before_bin" ]; then
  add_peer "before: engine, POST /ping on the worker pool" "http://127.0.0.1:$before_port/ping" "$work/post.lua"
  add_peer "before: engine, POST /ping inline" "http://127.0.0.1:$before_inline_port/ping" "$work/post.lua"
fi
[ -x "$full_bin" ] && add_peer "vantoqsrv, POST /ping (whole server)" "http://127.0.0.1:$full_port/ping" "$work/post.lua"
[ -x "$before_full_bin" ] && add_peer "before: vantoqsrv, POST /ping (whole server)" "http://127.0.0.1:$before_full_port/ping" "$work/post.lua"

# Each thread wake-up follows a sleep, a voluntary context switch: the server's, over all its threads.
ctx_switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
switches=0
before_measure() { [ "$1" = 2 ] && switches_before=$(ctx_switches "$server_pid") || true; }
after_measure() { [ "$1" = 2 ] && switches=$((switches + $(ctx_switches "$server_pid") - switches_before)) || true; }
run_rounds "$secs"

# 1,000 idle keep-alive connections, each after one request: "after before" in KiB.
ulimit -n 4096
idle_rss_growth() {  # idle_rss_growth <pid> <port>
  local before after fds=() fd
  before=$(rss_kib "$1")
  for _ in $(seq 1000); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$2"
    printf 'POST /ping HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n' >&"$fd"
    fds+=("$fd")
  done
  sleep 1
  after=$(rss_kib "$1")
  for fd in "${fds[@]}"; do exec {fd}>&-; done
  echo "$after $before"
}
idle_line() {  # idle_line <label> <after> <before>
  echo "$1 $((($2 - $3) / 1024)) MiB, $((($2 - $3) * 1024 / 1000)) bytes each (after load: $(($3 / 1024)) MiB)"
}
read -r after before <<<"$(idle_rss_growth "$server_pid" "$ping_port")"
if [ -n "$before_bin" ]; then read -r before_after before_before <<<"$(idle_rss_growth "$before_pid" "$before_port")"; fi
[ -x "$full_bin" ] && read -r full_after full_before <<<"$(idle_rss_growth "$full_pid" "$full_port")"
[ -x "$before_full_bin" ] && read -r bfull_after bfull_before <<<"$(idle_rss_growth "$before_full_pid" "$before_full_port")"

echo "servers on CPUs ${SERVER_CPUS:-any}, wrk $WRK_ARGS on CPUs ${WRK_CPUS:-any}, $ROUNDS rounds of ${secs} s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
report 0 "POST /ping, medians"
pool_requests=$(printf '%s' "${results[2]}" | awk -v t="$secs" '{n += $1 * t} END {print n}')
awk -v s="$switches" -v r="$pool_requests" \
  'BEGIN { printf "worker pool: %.2f voluntary context switches (sleeps) per request\n", s / r }'
echo "idle RSS:                  $((idle_rss / 1024)) MiB"
idle_line "1,000 idle connections add:" "$after" "$before"
if [ -n "$before_bin" ]; then idle_line "before: 1,000 idle connections add:" "$before_after" "$before_before"; fi
if [ -x "$full_bin" ]; then
  echo "whole server: RSS before any request $((full_idle_rss / 1024)) MiB"
  idle_line "whole server: 1,000 idle connections add:" "$full_after" "$full_before"
fi
if [ -x "$before_full_bin" ]; then
  echo "before: whole server: RSS before any request $((before_full_idle_rss / 1024)) MiB"
  idle_line "before: whole server: 1,000 idle connections add:" "$bfull_after" "$bfull_before"
fi
