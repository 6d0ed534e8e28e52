#!/usr/bin/env bash
# Load test of POST /ping through the HTTP engine against nginx serving a 30-byte
# static file, same machine, same run, keep-alive, 64 connections, 4 wrk threads.
# Also reports the engine's idle RSS and what 1,000 idle keep-alive connections add.
# Needs wrk and nginx (Debian packages wrk, nginx-light); builds build-bench/ if missing.
# With a built server binary (build/src/vantoqsrv, or $VANTOQSRV_BIN) it also measures
# POST /ping through the whole server: classifier, engine, middleware and router.
# Usage: bash bench/wrk_ping.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
for tool in wrk nginx; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "needs $tool (scripts/install-bench-deps.sh, or apt-get install wrk nginx-light)"; exit 1; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
bench_dir=${BENCH_BUILD_DIR:-build-bench}
if [ ! -x "$bench_dir/bench/ping_server" ]; then
  cmake -S . -B "$bench_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOQ_BUILD_BENCH=ON -DVANTOQ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$bench_dir" -j "${JOBS:-3}" --target ping_server
fi

work=$(mktemp -d)
ping_port=18080
inline_port=18082
nginx_port=18081
full_port=18083
full_bin=$(realpath "${VANTOQSRV_BIN:-build/src/vantoqsrv}" 2>/dev/null || true)
cleanup() {
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "${inline_pid:-}" ] && kill "$inline_pid" 2>/dev/null || true
  if [ -n "${full_pid:-}" ]; then kill "$full_pid" 2>/dev/null; wait "$full_pid" 2>/dev/null; fi || true
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/logs"
printf '{"data":"pong","errcode":0}\r\n' > "$work/www/ping.json"  # 30 bytes
cat > "$work/nginx.conf" <<CONF
worker_processes auto;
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
"$nginx_bin" -c "$work/nginx.conf"

"$bench_dir/bench/ping_server" "127.0.0.1:$ping_port" "$work/logs" >/dev/null &
server_pid=$!
PING_INLINE=1 "$bench_dir/bench/ping_server" "127.0.0.1:$inline_port" "$work/logs-inline" >/dev/null &
inline_pid=$!
if [ -x "$full_bin" ]; then
  mkdir -p "$work/full"
  # /ping needs neither the database nor Redis; the addresses only have to be there.
  printf '[httpserver]\naddr = "127.0.0.1:%s"\n[database]\nsource = "server=db;database=erp"\n[redisdb]\nserver = "127.0.0.1:1"\n' \
    "$full_port" \
    > "$work/full/vantoqsrv.toml"
  (cd "$work/full" && exec "$full_bin" >/dev/null 2>&1) &
  full_pid=$!
fi
sleep 0.5

rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
idle_rss=$(rss_kib "$server_pid")

cat > "$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
LUA

rps() { awk '/Requests\/sec/ {print $2}'; }
wrk -t4 -c64 -d2s -s "$work/post.lua" "http://127.0.0.1:$ping_port/ping" >/dev/null  # warm-up
# Each thread wake-up follows a sleep, a voluntary context switch: the server's, over all its threads.
ctx_switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
switches_before=$(ctx_switches "$server_pid")
ours=$(wrk -t4 -c64 -d"${secs}s" -s "$work/post.lua" "http://127.0.0.1:$ping_port/ping" | rps)
switches_after=$(ctx_switches "$server_pid")
wrk -t4 -c64 -d2s -s "$work/post.lua" "http://127.0.0.1:$inline_port/ping" >/dev/null
inline=$(wrk -t4 -c64 -d"${secs}s" -s "$work/post.lua" "http://127.0.0.1:$inline_port/ping" | rps)
full=""
if [ -n "${full_pid:-}" ]; then
  for _ in $(seq 50); do
    curl -s -o /dev/null -X POST "http://127.0.0.1:$full_port/ping" && break
    sleep 0.2
  done
  wrk -t4 -c64 -d2s -s "$work/post.lua" "http://127.0.0.1:$full_port/ping" >/dev/null
  full=$(wrk -t4 -c64 -d"${secs}s" -s "$work/post.lua" "http://127.0.0.1:$full_port/ping" | rps)
fi
wrk -t4 -c64 -d2s "http://127.0.0.1:$nginx_port/ping.json" >/dev/null
theirs=$(wrk -t4 -c64 -d"${secs}s" "http://127.0.0.1:$nginx_port/ping.json" | rps)

# 1,000 idle keep-alive connections, each after one request.
ulimit -n 4096
before=$(rss_kib "$server_pid")
fds=()
for _ in $(seq 1000); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$ping_port"
  printf 'POST /ping HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n' >&"$fd"
  fds+=("$fd")
done
sleep 1
after=$(rss_kib "$server_pid")
for fd in "${fds[@]}"; do exec {fd}>&-; done

echo "GET 30-byte file (nginx):          $theirs requests/s"
echo "POST /ping, handler on worker pool: $ours requests/s"
echo "POST /ping, handler run inline:     $inline requests/s"
awk -v s="$((switches_after - switches_before))" -v r="$ours" -v t="$secs" \
  'BEGIN { printf "worker pool: %.2f voluntary context switches (sleeps) per request\n", s / (r * t) }'
awk -v a="$ours" -v i="$inline" -v b="$theirs" \
  'BEGIN { printf "ratio to nginx: worker pool %.0f%%, inline %.0f%%\n", 100 * a / b, 100 * i / b }'
if [ -n "$full" ]; then
  echo "POST /ping, whole server (vantoqsrv): $full requests/s"
  awk -v f="$full" -v b="$theirs" 'BEGIN { printf "ratio to nginx: whole server %.0f%%\n", 100 * f / b }'
fi
echo "idle RSS:                  $((idle_rss / 1024)) MiB"
echo "1,000 idle connections add: $(((after - before) / 1024)) MiB, $(((after - before) * 1024 / 1000)) bytes each (after load: $((before / 1024)) MiB)"
