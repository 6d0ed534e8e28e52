#!/usr/bin/env bash
# The statements of a further /vantoq/goods.list page (20 rows) over the 5k data set of
# tools/erpscale on a private engine (bench/tsql_lib.sh), through the real server with every
# statement logged, one request at a time with the session of U1: per page, the statements, the
# rights statements among them (the read of ztuser_role, perm_role and perm_role_detail) and
# their time, and the database time of all of them; medians over PAGES pages (default 40).
#   after   build/src/vantoqsrv
#   before  $VANTOQSRV_BEFORE, when set (same installer expected: one database serves both)
# Needs curl and isql (unixODBC); builds nothing.
# Usage: bash bench/page_statements.sh     PORT (default 18392), SERVER_CPUS (default 4,5)
set -euo pipefail
cd "$(dirname "$0")/.."
PAGES=${PAGES:-40}
export DB_EXTRA='log_level = "info"'
source bench/goods_list_lib.sh
export SERVER_OUT=$work/out
mkdir -p "$SERVER_OUT"
median() { sort -n | awk '{a[NR] = $1} END {printf "%.1f", a[int((NR + 1) / 2)]}'; }

measure() {  # measure <label> <binary>
  start_server "$1" "$2" "$PORT"
  local out=$SERVER_OUT/$1.out reply tag from i
  reply=$(goods_post '{"reset":true,"offset":0,"limit":20,"filter":{}}')
  tag=$(grep -o '"rpttag":"[0-9a-f]*"' <<<"$reply" | head -1 | cut -d'"' -f4)
  [ -n "$tag" ] || { echo "goods.list failed: ${reply:0:300}" >&2; exit 1; }
  : > "$work/pages-$1"
  for i in $(seq "$PAGES"); do
    from=$(wc -l < "$out")
    goods_post '{"rpttag":"'"$tag"'","offset":'$((20 * i))',"limit":20}' > /dev/null
    # Lines of this page's statements: "[sql] [12.345ms] [rows:n] … sql".
    tail -n +$((from + 1)) "$out" | grep '^\[sql\]' | awk '
      { t = $0; sub(/^[^[]*\[sql\][^[]*\[/, "", t); sub(/ms\].*/, "", t); all += t; n++
        if ($0 ~ /ztuser_role/) { rights += t; r++ } }
      END { printf "%d %d %.3f %.3f\n", n, r, rights, all }' >> "$work/pages-$1"
  done
  printf '| %s | %s | %s | %s ms | %s ms |\n' "$1" \
    "$(cut -d' ' -f1 "$work/pages-$1" | median)" "$(cut -d' ' -f2 "$work/pages-$1" | median)" \
    "$(cut -d' ' -f3 "$work/pages-$1" | median)" "$(cut -d' ' -f4 "$work/pages-$1" | median)"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
}

echo "goods.list further pages, $PAGES pages; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| server | statements per page | rights statements per page | rights time per page | database time per page |"
echo "|---|---|---|---|---|"
[ -n "${VANTOQSRV_BEFORE:-}" ] && measure before "$(realpath "$VANTOQSRV_BEFORE")"
measure after "$after"
[ -n "${VANTOQSRV_BEFORE:-}" ] && measure before "$(realpath "$VANTOQSRV_BEFORE")"
measure after "$after"
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
