#!/usr/bin/env bash
# /vantoq/goods.list's first page on a database whose report schema keeps the runs of a busy day,
# through the real server on the T-SQL engine at 5k goods (bench/goods_list_lib.sh), one request
# at a time with the session of U1:
#  1. the new query {"reset":true,"limit":20} on the fresh database (median of REPEAT, default 3,
#     after one request that is not counted);
#  2. RUNS kept runs added (default 60000, by WORKERS connections at once): tables kxrpt.r<32 hex digits> of the shape a reset of
#     the list makes (its columns, the primary key on id and the index on resid) with their row
#     in the run registry, made directly;
#  3. the same new query again (median of REPEAT).
# Both states are measured alike: the server is started anew before each (its pool opens new
# connections, on which the engine compiles the procedure and its statements again: "new
# connection" is that first request), then one more request goes uncounted and the median is of
# requests on the connections the pool keeps. Making the runs takes minutes, past the pool's
# connection lifetime, so without the new start the kept state would be measured on new
# connections and the fresh one on kept ones.
# With VANTOQSRV_BEFORE set, that binary is measured the same way first, on a database of its own
# made by its own installer, in the same run. A request that fails (the server's time-out gives
# "数据库访问失败") counts as failed, with its time.
# Needs curl, bc, redis-server and isql (unixODBC); builds nothing.
# Usage: RUNS=60000 VANTOQSRV_BEFORE=/work/main/build/src/vantoqsrv bash bench/list_runs_scale.sh
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-60000}
REPEAT=${REPEAT:-3}
MAX_TIME=${MAX_TIME:-120}
WORKERS=${WORKERS:-4}  # connections that make the runs side by side
command -v isql >/dev/null || { echo "needs isql"; exit 1; }
source bench/goods_list_lib.sh
before=${VANTOQSRV_BEFORE:+$(realpath "$VANTOQSRV_BEFORE")}

first_page() {  # first_page: prints "<seconds> ok|failed" of one new query
  local out
  out=$(curl -s --max-time "$MAX_TIME" -w '\n%{time_total}' -X POST -H 'Content-Type: application/json' \
    -H 'Cookie: vantoqsession=benchsession' -d '{"reset":true,"limit":20}' \
    "http://127.0.0.1:$PORT/vantoq/goods.list" || true)
  local state=failed
  printf '%s' "$out" > "$work/last-reply"
  grep -q '"errcode":0' <<<"$out" && state=ok
  echo "$(tail -1 <<<"$out") $state"
}
median_of() {  # median_of <label>: the median of REPEAT new queries, "<ms> <failed count>"
  local i
  : > "$work/times-$1"
  for i in $(seq "$REPEAT"); do first_page >> "$work/times-$1"; done
  printf '%s %s\n' "$(cut -d' ' -f1 "$work/times-$1" | sort -n |
    awk '{a[NR] = $1} END {printf "%.1f", 1000 * a[int((NR + 1) / 2)]}')" "$(grep -c failed "$work/times-$1" || true)"
}
add_runs() {  # add_runs <database> <count>: kept runs shaped as the table of the run just made
  local tag
  tag=$(echo "select top 1 name from sys.tables where schema_id = schema_id('kxrpt') and name like 'r%' and name not like 'rr%' order by create_date desc" |
    isql -k "$(odbc_of "$1")" -b -d'|' | tr -d ' \r' | head -1)
  [ -n "$tag" ] || { echo "no run table to copy; $label said: $(tail -c 300 "$work/last-reply")"; exit 1; }
  local w makers=()
  for w in $(seq "$WORKERS"); do
    echo "declare @i int, @name nvarchar(100), @sql nvarchar(max) set @i = 0 while @i < $(( $2 / WORKERS )) begin set @name = N'r' + replace(cast(newid() as nvarchar(36)), N'-', N'') insert into vantoq.rpttable (id, name, cuserid) values (substring(@name, 2, 32), N'goods.list', N'U1') set @sql = N'select top 0 * into kxrpt.' + quotename(@name) + N' from kxrpt.[$tag]; alter table kxrpt.' + quotename(@name) + N' add constraint ' + quotename(N'pk_' + @name) + N' primary key (id); create index idx_resid on kxrpt.' + quotename(@name) + N' (resid)' exec sp_executesql @sql set @i = @i + 1 end" |
      isql -k "$(odbc_of "$1")" -b -v | grep -v "^SQLRowCount" >&2 &
    makers+=($!)
  done
  wait "${makers[@]}" || true  # a worker whose isql printed nothing ends its grep with 1
}
tables_of() {
  echo "select count(*) from sys.tables where schema_id = schema_id('kxrpt')" | isql -k "$(odbc_of "$1")" -b -d'|' |
    tr -d ' \r' | head -1
}

labels=(after)
[ -n "$before" ] && labels=(before after)
for label in "${labels[@]}"; do
  use_build "$label"
  bench_db=$db start_server "$label" "$bin" "$PORT"
  read -r fresh_new _ < <(first_page)
  first_page > /dev/null
  read -r fresh fresh_failed < <(median_of "$label-fresh")
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  started=$(date +%s)
  add_runs "$db" "$RUNS"
  made=$(( $(date +%s) - started ))
  tables=$(tables_of "$db")
  bench_db=$db start_server "$label" "$bin" "$PORT"
  read -r kept_new _ < <(first_page)
  first_page > /dev/null
  read -r kept kept_failed < <(median_of "$label-kept")
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  printf '| %s | %.1f ms | %s ms | %s | %.1f ms | %s ms | %s | %s | %.2f |\n' "$label" "$(echo "1000 * $fresh_new" | bc -l)" \
    "$fresh" "$fresh_failed" "$(echo "1000 * $kept_new" | bc -l)" "$kept" "$kept_failed" "$tables" \
    "$(echo "$kept / $fresh" | bc -l)" >> "$work/rows"
  echo "$label: $RUNS runs made in ${made}s" >&2
done
echo "goods.list {\"reset\":true,\"limit\":20} at 5k goods, $RUNS kept runs, median of $REPEAT, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| server | fresh, new connection | fresh | failed | after the runs, new connection | after the runs | failed | kxrpt tables | after / fresh |"
echo "|---|---|---|---|---|---|---|---|---|"
cat "$work/rows"
