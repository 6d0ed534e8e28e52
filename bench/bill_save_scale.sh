#!/usr/bin/env bash
# One bill save of many lines through the real server on the T-SQL engine: POST
# /vantoq/<ROUTE>.add (default purchase_inbound, an unaudited warehouse receipt from a supplier)
# with LINES goods lines (default 200), each a goods of the data set (tiny, GOODS goods) in one of
# its colours and sizes, SAVES times in a row (default 20, after WARM unmeasured ones, default 2),
# with the session of U1 (bench/tsql_lib.sh), a super user here. Prints the median and mean time of
# a save and the goods and size rows of the last bill.
# With VANTOQSRV_BEFORE set, that binary is measured the same way first, on a database of its own
# made by its own installer.
# Needs curl, redis-server and isql (unixODBC); builds nothing.
# Usage: bash bench/bill_save_scale.sh     LINES, SAVES, WARM, ROUTE, PORT (default 18393),
#        SERVER_CPUS (default 4,5)
set -euo pipefail
cd "$(dirname "$0")/.."
LINES=${LINES:-200}
SAVES=${SAVES:-20}
WARM=${WARM:-2}
ROUTE=${ROUTE:-purchase_inbound}
PORT=${PORT:-18393}
SERVER_CPUS=${SERVER_CPUS-4,5}
command -v curl >/dev/null && command -v isql >/dev/null || { echo "needs curl and isql"; exit 1; }
source bench/wrk_lib.sh
export SIZE=tiny
# Every line its own goods; a goods in fifty of the data set is shut out and left out below.
export GOODS=$((LINES + LINES / 49 + 2))
source bench/tsql_lib.sh
after=$build/src/vantoqsrv
before=${VANTOQSRV_BEFORE:+$(realpath "$VANTOQSRV_BEFORE")}

scalar() {  # scalar <database> <select>: the one value the select gives
  echo "$2" | isql -k "$(odbc_of "$1")" -b -d'|' | tr -d ' \r' | head -1
}
cat > "$work/super.sql" <<'SQL'
update dbo.[Right] set SuperPower = 1 where UserNo = 'U1'
update vantoq.ztuser set isadmin = 1 where id = 'U1'
SQL

# The data set's goods n (from 0) has colour ZC(n % 20 + 1) and size Z1 in its class.
key() { printf '%s%07d' "$1" "$2"; }
body() {
  local n=0 made=0 lines=""
  while (( made < LINES )); do
    if (( n % 50 != 49 )); then
      [ -n "$lines" ] && lines+=","
      lines+='{"goods_id":"'$(key ZG $((n + 1)))'","price":'$((10 + n % 90))',"detail":[{"color_id":"'$(key ZC $((n % 20 + 1)))'","size_id":"Z1","quantity":'$((1 + n % 5))'}]}'
      made=$((made + 1))
    fi
    n=$((n + 1))
  done
  local head='"warehouse_id":"ZW0000001","supplier_id":"ZV0000001"'
  [ "$ROUTE" = sale_outbound ] && head='"warehouse_id":"ZW0000001","customer_id":"ZT0000004"'
  echo '{"fields":[],"data":{'"$head"',"detail":['"$lines"']}}'
}
body > "$work/body.json"

post() {  # post: prints "<seconds> <bill number>" of one save
  local out
  out=$(curl -s -w '\n%{time_total}' -X POST -H 'Content-Type: application/json' \
    -H 'Cookie: vantoqsession=benchsession' --data-binary "@$work/body.json" \
    "http://127.0.0.1:$PORT/vantoq/$ROUTE.add")
  grep -q '"errcode":0' <<<"$out" || { echo "$ROUTE.add failed: ${out:0:300}" >&2; exit 1; }
  echo "$(tail -1 <<<"$out") $(grep -o '"id":"[^"]*"' <<<"$out" | head -1 | cut -d'"' -f4)"
}
stats() {  # stats < seconds, one a line: "<median> ms | <mean> ms"
  sort -n | awk '{a[NR] = $1; s += $1} END {printf "%.1f ms | %.1f ms", 1000 * a[int((NR + 1) / 2)], 1000 * s / NR}'
}

labels=(after)
[ -n "$before" ] && labels=(before after)
printf "| server | route | lines | saves | median | mean | goods rows / size rows of the last |\n|---|---|---|---|---|---|---|\n" > "$work/table"
for label in "${labels[@]}"; do
  use_build "$label"
  sql_on "$db" "$work/super.sql"
  echo "$label: $bin on $db"
  bench_db=$db start_server "$label" "$bin" "$PORT"
  for _ in $(seq "$WARM"); do post > /dev/null; done
  : > "$work/times-$label"
  id=""
  for _ in $(seq "$SAVES"); do
    line=$(post)
    echo "${line% *}" >> "$work/times-$label"
    id=${line#* }
  done
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  goods_table=PuReceiptGoods key_column=PuReceiptID detail_table=PuReceiptDetail goods_key=PuReceiptGoodsID
  if [ "$ROUTE" = sale_outbound ]; then
    goods_table=DeliveryGoods key_column=DeliveryID detail_table=DeliveryDetail goods_key=DeliveryGoodsID
  fi
  rows=$(scalar "$db" "select count(*) from dbo.$goods_table where $key_column = '$id'")
  cells=$(scalar "$db" "select count(*) from dbo.$detail_table where $goods_key in (select $goods_key from dbo.$goods_table where $key_column = '$id')")
  printf '| %s | %s.add | %s | %s | %s | %s / %s |\n' "$label" "$ROUTE" "$LINES" "$SAVES" \
    "$(stats < "$work/times-$label")" "$rows" "$cells" >> "$work/table"
done
echo "bill save, load $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$work/table"
