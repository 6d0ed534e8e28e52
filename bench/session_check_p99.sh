#!/usr/bin/env bash
# session.check on the T-SQL engine: the real server (build/src/vantoqsrv, or $VANTOQSRV_BIN)
# on a database with the stand-in ERP, the installer and the benchmark data set (tools/erpscale,
# SIZE, default tiny), a session in Redis, and wrk with 16 connections for SECONDS (default 60),
# reporting p50, p99, p99.9 and the longest request. With VANTOQSRV_BEFORE set, that binary is
# measured too, in the same run, one after the other on the same database (ROUNDS rounds,
# default 3, as in wrk_lib.sh). The pool's connection lifetime is LIFETIME seconds (default 60, the server's default).
# Each server first takes WARMUP seconds (default 5) of the same load, not measured, so that its
# pool has opened its connections: on the T-SQL engine the first statements of a new connection
# take 0.3 s quiet and seconds under load (bench/README.md).
# wrk's percentiles are corrected for coordinated omission (wrk adds, after the run, samples for
# the requests a connection would have sent while it waited on a slow one), so a few stalls of a
# second fill its p99; the server's access log gives the requests' own times (raw percentiles).
# Needs wrk, curl, bc and redis-server; builds nothing (bench/tsql_lib.sh names the programs).
# Usage: bash bench/session_check_p99.sh [seconds]
#   SERVER_CPUS (default 4,5), WRK_CPUS (default 6,7), WRK_ARGS (-t2 -c16), BUILD_DIR (build),
#   PORT (default 18292: the server measured; the one before it takes PORT+1)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
SERVER_CPUS=${SERVER_CPUS-4,5}
WRK_CPUS=${WRK_CPUS-6,7}
WRK_ARGS=${WRK_ARGS:--t2 -c16}
LIFETIME=${LIFETIME:-60}
WARMUP=${WARMUP:-5}
SIZE=${SIZE:-tiny}
PORT=${PORT:-18292}
for tool in wrk curl bc; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-bench-deps.sh)"; exit 1; }
done
source bench/wrk_lib.sh
source bench/tsql_lib.sh
after=$(realpath "${VANTOQSRV_BIN:-$build/src/vantoqsrv}")

cat > "$work/check.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Cookie"] = "vantoqsession=benchsession"
done = function(summary, latency, requests)
  io.write(string.format("RESULT %d %.0f %.3f %.3f %.3f %.3f %d %d %.3f\n", summary.requests,
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    latency:percentile(99.9) / 1000, latency.max / 1000, summary.errors.status + summary.errors.timeout,
    summary.errors.connect + summary.errors.read + summary.errors.write, latency:percentile(98) / 1000))
end
LUA

run_one() {  # run_one <label> <binary> <port>
  start_server "$@"
  local pid=$server_pid
  curl -s -X POST -H 'Cookie: vantoqsession=benchsession' -d '{}' "http://127.0.0.1:$3/vantoq/session.check" |
    grep -q '"logined":true' || { echo "$1: session.check does not answer a session"; exit 1; }
  local skip=0
  if [ "$WARMUP" -gt 0 ]; then
    on_cpus "$WRK_CPUS" wrk $WRK_ARGS -d"${WARMUP}s" -s "$work/check.lua" "http://127.0.0.1:$3/vantoq/session.check" >/dev/null
    sleep 1  # the access log writes what it gathered within 200 ms
    skip=$(cat "$work/$1"/logs/http.2*.log 2>/dev/null | wc -l)
  fi
  local line
  line=$(on_cpus "$WRK_CPUS" wrk $WRK_ARGS -d"${secs}s" -s "$work/check.lua" "http://127.0.0.1:$3/vantoq/session.check" |
    grep '^RESULT')
  read -r _ n rps p50 p99 p999 max errors socket p98 <<<"$line"
  local row
  row=$(printf '| %s | %s | %s | %s | %s | %s | %s | %s | %.0f | %s | %s |' "$1" "$n" "$rps" "$p50" "$p98" "$p99" "$p999" \
    "$max" "$(echo "$p99 / $p50" | bc -l)" "$errors" "$socket")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  # The time each measured request spent in the server (the access log's latency_time, from the
  # request's session renewal, before the worker pool, to its reply), uncorrected: p50 / p99 /
  # p99.9 / max and p99/p50.
  local inside
  inside=$(cat "$work/$1"/logs/http.2*.log 2>/dev/null | tail -n +$((skip + 1)) | grep -o '"latency_time":[0-9]*' |
    cut -d: -f2 | sort -n | awk '{a[NR] = $1} END {if (NR) printf "%.1f / %.1f / %.1f / %.1f | %.1f", a[int(NR * 0.5)] / 1e6,
      a[int(NR * 0.99)] / 1e6, a[int(NR * 0.999)] / 1e6, a[NR] / 1e6, a[int(NR * 0.99)] / a[int(NR * 0.5)]}')
  printf '%s\n' "$row" | sed "s#\$# ${inside:-– | –} |#"
  # The server's own logs (the access log has each request's time inside the server).
  if [ -n "${SERVER_OUT:-}" ]; then cp -r "$work/$1/logs" "$SERVER_OUT/$1-logs" 2>/dev/null || true; fi
}

echo "session.check, ${secs} s after ${WARMUP} s of warm-up, wrk $WRK_ARGS, conn_max_lifetime ${LIFETIME} s, data set $SIZE; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| server | requests | req/s | wrk p50 ms | wrk p98 ms | wrk p99 ms | wrk p99.9 ms | max ms | wrk p99/p50 | errors | socket errors | raw p50 / p99 / p99.9 / max ms | raw p99/p50 |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for round in $(seq "${ROUNDS:-1}"); do
  [ -n "${VANTOQSRV_BEFORE:-}" ] && run_one before "$(realpath "$VANTOQSRV_BEFORE")" $((PORT + 1))
  run_one after "$after" "$PORT"
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
