#!/usr/bin/env bash
# Page faults and server CPU of a large reply: /vantoq/goods.list pages of LIMIT rows (default
# 4000, about 2.9 MB of JSON) over the 5k data set of tools/erpscale on a private engine
# (bench/tsql_lib.sh), through the real server, one request at a time with the session of U1.
# Each server makes a new query, WARM further pages, then PAGES further pages of the same rows,
# over which its minor faults and CPU time (/proc/<pid>/stat) are counted; also its RSS before
# the first request. Servers are measured in ROUNDS rounds, interleaved:
#   after        build/src/vantoqsrv
#   before       $VANTOQSRV_BEFORE, when set (same installer expected: one database serves both)
#   after+PRELOAD  build/src/vantoqsrv with LD_PRELOAD=$PRELOAD, when set (another heap)
#   after+tunables build/src/vantoqsrv with GLIBC_TUNABLES=$TUNABLES, when set
# Needs curl and isql (unixODBC); builds nothing.
# Usage: bash bench/reply_faults.sh     PORT (default 18392), SERVER_CPUS (default 4,5)
set -euo pipefail
cd "$(dirname "$0")/.."
LIMIT=${LIMIT:-4000}
WARM=${WARM:-3}
PAGES=${PAGES:-20}
ROUNDS=${ROUNDS:-2}
source bench/goods_list_lib.sh

post() {  # post <body> <out file>: the reply into the file
  goods_post "$1" "$2"
  grep -q '"errcode":0' "$2" || { echo "goods.list failed: $(head -c 300 "$2")" >&2; exit 1; }
}
stat_of() {  # stat_of <pid>: "minor faults, CPU ticks"
  awk '{print $10, $14 + $15}' "/proc/$1/stat"
}
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

measure() {  # measure <label> <binary> [environment setting]
  server_on_saved=("${server_on[@]}")
  [ -n "${3:-}" ] && server_on=(env "$3" "${server_on[@]}")
  start_server "$1" "$2" "$PORT"
  server_on=("${server_on_saved[@]}")
  sleep 1
  # taskset and env exec the server in their place: $server_pid is the server.
  local idle tag before after_ bytes ticks
  idle=$(rss_kib "$server_pid")
  post '{"reset":true,"offset":0,"limit":'"$LIMIT"',"filter":{}}' "$work/page"
  tag=$(grep -o '"rpttag":"[0-9a-f]*"' "$work/page" | head -1 | cut -d'"' -f4)
  for _ in $(seq "$WARM"); do post '{"rpttag":"'"$tag"'","offset":0,"limit":'"$LIMIT"'}' "$work/page"; done
  before=$(stat_of "$server_pid")
  for _ in $(seq "$PAGES"); do post '{"rpttag":"'"$tag"'","offset":0,"limit":'"$LIMIT"'}' "$work/page"; done
  after_=$(stat_of "$server_pid")
  bytes=$(stat -c %s "$work/page")
  ticks=$(getconf CLK_TCK)
  read -r f0 c0 <<<"$before"
  read -r f1 c1 <<<"$after_"
  printf '| %s | %s | %.0f | %.1f ms | %.1f MiB | %.1f MiB |\n' "$1" "$bytes" \
    "$(echo "($f1 - $f0) / $PAGES" | bc -l)" "$(echo "1000 * ($c1 - $c0) / $ticks / $PAGES" | bc -l)" \
    "$(echo "$idle / 1024" | bc -l)" "$(echo "$(rss_kib "$server_pid") / 1024" | bc -l)"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
}

echo "goods.list, $LIMIT rows a page, $PAGES pages counted; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| server | reply bytes | faults per page | server CPU per page | RSS before the first request | RSS after |"
echo "|---|---|---|---|---|---|"
for _ in $(seq "$ROUNDS"); do
  [ -n "${VANTOQSRV_BEFORE:-}" ] && measure before "$(realpath "$VANTOQSRV_BEFORE")"
  measure after "$after"
  [ -n "${PRELOAD:-}" ] && measure "after+$(basename "$PRELOAD")" "$after" "LD_PRELOAD=$PRELOAD"
  [ -n "${TUNABLES:-}" ] && measure "after+tunables" "$after" "GLIBC_TUNABLES=$TUNABLES"
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
