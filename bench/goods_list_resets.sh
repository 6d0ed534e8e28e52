#!/usr/bin/env bash
# New queries of /vantoq/goods.list in a row on the T-SQL engine, as a client makes them: each
# reset sends the tag of the run before (TAGLESS=1: no tag at all). Prints the time per request
# of each block of BLOCK requests (default 50) and what the runs left behind: result tables in
# the report schema and rows of rpttable. The data set is SIZE (default 5k).
# Usage: bash bench/goods_list_resets.sh [requests, default 300]
#   SERVER_CPUS (default 4,5), BUILD_DIR (build), VANTOQSRV_BIN (default build/src/vantoqsrv)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-300}
BLOCK=${BLOCK:-50}
SERVER_CPUS=${SERVER_CPUS-4,5}
SIZE=${SIZE:-5k}
command -v isql >/dev/null || { echo "needs isql (unixodbc)"; exit 1; }
source bench/wrk_lib.sh
source bench/tsql_lib.sh
echo "data set $SIZE loaded in ${load_seconds} s; load $(cut -d' ' -f1-3 /proc/loadavg)"
start_server list "$(realpath "${VANTOQSRV_BIN:-$build/src/vantoqsrv}")" 18294

catalog_ms() {  # one look-up of the kind p_goods_list makes first (a column of the goods view), timed
  local t0 t1
  t0=$(date +%s%N)
  printf "select count(*) from sys.columns where object_id = object_id('vantoq.v_goods') and name = 'unit_price'\n" |
    isql -k "$(odbc_of benchdb)" -b >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}

left() {  # what the runs left: report tables, rpttable rows
  printf "select (select count(*) from sys.tables where schema_id = schema_id('kxrpt')), (select count(*) from vantoq.rpttable)\n" |
    isql -k "$(odbc_of benchdb)" -b -d' ' 2>/dev/null |
    grep -E '^ *[0-9]+ +[0-9]+ *$' | tr -s ' ' | sed 's/^ //'
}

tag=""
block_ms=0
echo "| requests | ms per request | report tables | rpttable rows | catalog look-up ms (isql, connect included) |"
echo "|---|---|---|---|---|"
read -r tables rows <<<"$(left)"
printf '| before | | %s | %s | %s |\n' "$tables" "$rows" "$(catalog_ms)"
for i in $(seq "$n"); do
  if [ "${TAGLESS:-0}" = 1 ] || [ -z "$tag" ]; then
    body='{"reset":true,"limit":20,"offset":0,"filter":{}}'
  else
    body="{\"reset\":true,\"rpttag\":\"$tag\",\"limit\":20,\"offset\":0,\"filter\":{}}"
  fi
  out=$(curl -s -w '\n%{time_total}' -X POST -H 'Content-Type: application/json' \
    -H 'Cookie: vantoqsession=benchsession' -d "$body" http://127.0.0.1:18294/vantoq/goods.list)
  secs=$(tail -n1 <<<"$out")
  reply=$(head -n -1 <<<"$out")
  grep -q '"errcode":0' <<<"$reply" || { echo "request $i failed: ${reply:0:300}"; exit 1; }
  tag=$(grep -o '"rpttag":"[0-9a-f]*"' <<<"$reply" | head -1 | cut -d'"' -f4)
  block_ms=$(echo "$block_ms + $secs * 1000" | bc -l)
  if [ $((i % BLOCK)) = 0 ]; then
    read -r tables rows <<<"$(left)"
    printf '| %d–%d | %.0f | %s | %s | %s |\n' $((i - BLOCK + 1)) "$i" "$(echo "$block_ms / $BLOCK" | bc -l)" \
      "$tables" "$rows" "$(catalog_ms)"
    block_ms=0
  fi
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
