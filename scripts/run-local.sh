#!/usr/bin/env bash
# Runs vantoqsrv locally as a deployment in run/ (VANTOQ_RUN_DIR overrides):
#   scripts/run-local.sh [server options]  installs what is missing, builds the server and its
#                                          tools (RUN_LOCAL_BUILT=1: takes them as built in
#                                          BUILD_DIR), lays out run/, starts a Redis of its own
#                                          and, when no database is configured and the T-SQL
#                                          engine is present, a demo database on it; then runs
#                                          the server in the foreground. Whatever it started
#                                          stops with the server; a restart of the server
#                                          (`./vantoqsrv -s reload` in run/) keeps them for the
#                                          new instance.
#   scripts/run-local.sh stop              stops the server (whichever instance runs) and what
#                                          the first form started
#   scripts/run-local.sh layout DIR        only lays DIR out as a deployment (the end-to-end test)
#
# The layout: the binary, its uiconfig, fonts and templates/vantoq samples in one folder, which
# is also the working folder, so every file is where the server reads it. Samples already there
# are kept (a site replaces them by its own); run/vantoqsrv.toml is copied from
# config/vantoqsrv.sample.toml once, readable by its owner only, with a random
# httpserver.token and extra.signature_salt in place of the sample's. The Redis it starts asks
# for a password, written into the same file; when another server holds the HTTP port of the
# settings, it takes a free one and writes it there too.
#
# The demo database: the engine of ../shared/tsql-engine (VANTOQ_TSQL_ENGINE names another)
# with database morvay, the stand-in ERP of tools/erpdb, the installer (-initdb), the small data
# set of tools/erpscale (40 goods, their bills and shops) and the operator "demo", who sees all of
# it. It is kept in run/tsql between runs; delete that folder for a fresh one.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$top/$build;; esac
run=${VANTOQ_RUN_DIR:-$top/run}
engine=${VANTOQ_TSQL_ENGINE:-$top/../shared/tsql-engine}
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
sample_source='sqlserver://sa:change-me@127.0.0.1:1433?database=morvay'
mark='# set by scripts/run-local.sh'
say(){ echo "run-local: $*"; }

# The value of `key` in [section] of the settings file $1 (quotes removed).
toml_get(){
    awk -v s="$2" -v k="$3" '
        /^[[:space:]]*\[/ { sec = $0; gsub(/[][[:space:]]/, "", sec); next }
        sec == s && $0 ~ "^[[:space:]]*" k "[[:space:]]*=" {
            v = $0; sub(/^[^=]*=[[:space:]]*/, "", v); sub(/[[:space:]]*#.*$/, "", v); gsub(/^"|"$/, "", v)
            print v; exit }' "$1"
}
# The line of `key` in [section] of $1 carries the mark of this script.
toml_marked(){
    awk -v s="$2" -v k="$3" -v m="$mark" '
        /^[[:space:]]*\[/ { sec = $0; gsub(/[][[:space:]]/, "", sec); next }
        sec == s && $0 ~ "^[[:space:]]*" k "[[:space:]]*=" { found = index($0, m) > 0; exit }
        END { exit found ? 0 : 1 }' "$1"
}
# Sets `key` in [section] of $1 to the text $4, marked as this script's: the key's line, else
# the line that shows it commented out, else a new line after the section's head.
toml_set(){
    local tmp; tmp=$(mktemp "$1.XXXXXX")
    awk -v s="$2" -v k="$3" -v v="$4" -v m="$mark" '
        /^[[:space:]]*\[/ { sec = $0; gsub(/[][[:space:]]/, "", sec); if (FNR == NR) next }
        FNR == NR {
            if (sec == s && !set && $0 ~ "^[[:space:]]*" k "[[:space:]]*=") set = FNR
            if (sec == s && !shown && $0 ~ "^[[:space:]]*#[[:space:]]*" k "[[:space:]]*=") shown = FNR
            next }
        FNR == 1 { at = set ? set : shown }
        FNR == at { print k " = \"" v "\"  " m; done = 1; next }
        { print }
        !at && !done && sec == s && /^[[:space:]]*\[/ { print k " = \"" v "\"  " m; done = 1 }' "$1" "$1" > "$tmp"
    mv "$tmp" "$1"
}

# A random secret of 32 hexadecimal digits.
secret(){ od -An -N16 -tx1 /dev/urandom | tr -d ' \n'; }

# The address a client reaches `host:port` on (every interface is reached on loopback).
reach(){
    local host=${1%:*}
    case $host in ''|0.0.0.0|'[::]') host=127.0.0.1;; esac
    echo "$host:${1##*:}"
}
# Something accepts on `host:port`.
taken(){ local a; a=$(reach "$1"); (exec 3<>"/dev/tcp/${a%:*}/${a##*:}") 2>/dev/null; }

free_port(){
    local p
    for _ in $(seq 200); do
        p=$((20000 + RANDOM % 30000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
    done
    return 1
}

# Copies the samples into $1 without replacing a file already there, and the binary when it changed.
layout(){
    local dir=$1 f
    mkdir -p "$dir/uiconfig" "$dir/fonts" "$dir/templates/vantoq"
    if ! cmp -s "$build/src/vantoqsrv" "$dir/vantoqsrv"; then
        cp "$build/src/vantoqsrv" "$dir/vantoqsrv.new" && mv -f "$dir/vantoqsrv.new" "$dir/vantoqsrv"
    fi
    for f in "$top"/config/uiconfig/*; do [ -e "$dir/uiconfig/${f##*/}" ] || cp "$f" "$dir/uiconfig/"; done
    for f in "$top"/config/templates/vantoq/*; do
        [ -e "$dir/templates/vantoq/${f##*/}" ] || cp "$f" "$dir/templates/vantoq/"
    done
    # The statement PDF's font, from Debian's fonts-wqy-microhei (not kept in the tree).
    if [ ! -e "$dir/fonts/pdffont.ttf" ]; then
        if [ -f "$font" ]; then cp "$font" "$dir/fonts/pdffont.ttf"; else say "no $font: the statement PDF needs fonts/pdffont.ttf"; fi
    fi
    # The settings hold the site's secrets (the SaaS token, the signature salt, the Redis and
    # database passwords): only their owner reads them.
    [ -f "$dir/vantoqsrv.toml" ] || (umask 077 && cp "$top/config/vantoqsrv.sample.toml" "$dir/vantoqsrv.toml")
    chmod 600 "$dir/vantoqsrv.toml"
    # The sample's token and the built-in salt are known to everyone: with them anyone who reaches
    # the port signs on as any operator. A folder that still has them gets secrets of its own,
    # which signon reads from the same file.
    if [ "$(toml_get "$dir/vantoqsrv.toml" httpserver token)" = "change-this-token" ]; then
        toml_set "$dir/vantoqsrv.toml" httpserver token "$(secret)"
        toml_set "$dir/vantoqsrv.toml" extra signature_salt "$(secret)"
    fi
}

# Stops the Redis and the engine that this script started in $run (the engine's database is
# packed into $run/tsql, so that the next run starts it again as it was).
stop_services(){
    if [ -f "$run/redis.pid" ]; then
        kill "$(cat "$run/redis.pid")" 2>/dev/null || true
        rm -f "$run/redis.pid"
    fi
    if [ -f "$run/tsql.env" ]; then
        local TSQL_DIR= from
        eval "$(grep -E '^TSQL_DIR=' "$run/tsql.env")"
        from=$(cat "$run/tsql.from")
        rm -f "$run/tsql.env" "$run/tsql.from"
        [ -n "$TSQL_DIR" ] && [ -d "$TSQL_DIR" ] || return 0
        "$from/stop" "$TSQL_DIR" --keep >/dev/null 2>&1 || true
        mkdir -p "$run/tsql.making"
        tar -C "$TSQL_DIR" -cf - data | xz -0 -T2 > "$run/tsql.making/data.tar.xz"
        for f in start stop engine.tar.xz VERSION; do ln -sfn "$engine/$f" "$run/tsql.making/$f"; done
        rm -rf "$TSQL_DIR" "$run/tsql"
        mv -T "$run/tsql.making" "$run/tsql"
    fi
}

case "${1:-}" in
layout)
    layout "${2:?usage: run-local.sh layout DIR}"
    exit 0;;
stop)
    if [ -f "$run/vantoqsrv.pid" ] && kill -0 "$(cat "$run/vantoqsrv.pid")" 2>/dev/null; then
        (cd "$run" && ./vantoqsrv -s stop)
        # The running script stops its Redis and engine once the last instance has ended.
        for _ in $(seq 150); do [ -f "$run/run-local.pid" ] && kill -0 "$(cat "$run/run-local.pid")" 2>/dev/null || break; sleep 0.2; done
    fi
    stop_services
    rm -f "$run/run-local.pid"
    say "stopped"
    exit 0;;
esac

if [ "${RUN_LOCAL_BUILT:-}" != 1 ]; then
    bash scripts/install-deps.sh
    # Only the server and the tools that a run needs; the tests and benchmarks build with scripts/test.sh.
    TARGETS="vantoqsrv sqlapply signon erpscale" bash scripts/build.sh
fi
if [ -f "$run/run-local.pid" ] && kill -0 "$(cat "$run/run-local.pid")" 2>/dev/null; then
    say "already running (pid $(cat "$run/run-local.pid")); stop it with: scripts/run-local.sh stop"; exit 1
fi
stop_services   # what a killed run left behind
layout "$run"
conf=$run/vantoqsrv.toml
echo $$ > "$run/run-local.pid"
trap 'stop_services; rm -f "$run/run-local.pid"' EXIT
# A stop signal ends the server that runs now (the restarted one after a reload), then the rest.
stopping=0
current=
trap 'stopping=1; [ -z "$current" ] || kill -TERM "$current" 2>/dev/null || true' INT TERM

# Redis: our own on a free port, unless the settings name another server. It asks for a password
# (kept in the settings), so that no other local user reads the sessions in it; the password is
# in a file of its own rather than on its command line, which every user can read.
redis=$(toml_get "$conf" redisdb server)
if [ "$redis" = "127.0.0.1:6379" ] || toml_marked "$conf" redisdb server; then
    port=$(free_port)
    password=$(toml_get "$conf" redisdb password)
    if [ -z "$password" ]; then
        password=$(secret)
        toml_set "$conf" redisdb password "$password"
    fi
    (umask 077 && printf 'bind 127.0.0.1\nport %s\nrequirepass "%s"\n' "$port" \
        "$(printf '%s' "$password" | sed 's/[\\"]/\\&/g')" > "$run/redis.conf")
    redis-server "$run/redis.conf" --save '' --appendonly no --dir "$run" \
        --logfile "$run/redis.log" --daemonize no </dev/null >/dev/null 2>&1 &
    echo $! > "$run/redis.pid"
    for _ in $(seq 50); do
        [ "$(REDISCLI_AUTH=$password redis-cli -p "$port" ping 2>/dev/null)" = PONG ] && break; sleep 0.1
    done
    toml_set "$conf" redisdb server "127.0.0.1:$port"
    say "redis on 127.0.0.1:$port, with the password of $conf (log $run/redis.log)"
fi

# The HTTP port: another server (another run's) may hold the sample's 8080; signon would then
# sign on to that one.
addr=$(toml_get "$conf" httpserver addr)
if { [ "$addr" = "127.0.0.1:8080" ] || toml_marked "$conf" httpserver addr; } && taken "$addr"; then
    say "$addr is taken (another run?): serving on a free port"
    addr="127.0.0.1:$(free_port)"
    toml_set "$conf" httpserver addr "$addr"
fi

# The database: the demo database on the engine while none is configured.
source=$(toml_get "$conf" database source)
encrypted=$(toml_get "$conf" database encrypted_source)
if [ -z "$encrypted" ] && { [ "$source" = "$sample_source" ] || toml_marked "$conf" database source; }; then
    if [ ! -x "$engine/start" ]; then
        say "no database: set database.source in $conf to your ERP's SQL Server (or put the T-SQL engine in $engine, or name it by VANTOQ_TSQL_ENGINE)"
    else
        from=$engine
        [ -x "$run/tsql/start" ] && from=$run/tsql
        t0=$(date +%s)
        "$from/start" > "$run/tsql.env"
        echo "$from" > "$run/tsql.from"
        eval "$(grep -E '^TSQL_(PORT|DIR)=' "$run/tsql.env")"
        login="babelfish_user:BbfLocal123@127.0.0.1:$TSQL_PORT"
        toml_set "$conf" database source "sqlserver://$login?database=morvay"
        schema=$(toml_get "$conf" database schema)
        if [ "$from" = "$engine" ]; then
            say "making the demo database on the engine (127.0.0.1:$TSQL_PORT)"
            "$build/tools/sqlapply" --source "sqlserver://$login?database=master" \
                -Q "if db_id('morvay') is null create database morvay"
            SQLAPPLY=$build/tools/sqlapply tools/erpdb/apply.sh --source "sqlserver://$login?database=morvay" >/dev/null
            # -initdb asks before it changes anything; its steps show as they run (run/initdb.log keeps them).
            (cd "$run" && echo yes | ./vantoqsrv -initdb 2>&1) | tee "$run/initdb.log" || true
            grep -q "更新数据库成功" "$run/initdb.log" || { say "-initdb failed (see $run/initdb.log)"; exit 1; }
            "$build/tools/sqlapply" --source "sqlserver://$login?database=morvay" -Q "
                if not exists (select 1 from dbo.[Right] where UserNo = 'demo')
                    insert into dbo.[Right] (UserNo, UserName) values ('demo', N'演示')
                if not exists (select 1 from ${schema:-dbo}.ztuser where id = 'demo')
                    insert into ${schema:-dbo}.ztuser (id, isadmin) values ('demo', 1)"
            # A small business to look at: the data set of tools/erpscale at its smallest size, and
            # every customer, warehouse, supplier and brand for the demo operator.
            "$build/tools/erpscale" --size tiny --schema "${schema:-dbo}" > "$run/demo-data.sql"
            "$build/tools/sqlapply" --source "sqlserver://$login?database=morvay" "$run/demo-data.sql" >/dev/null
            "$build/tools/sqlapply" --source "sqlserver://$login?database=morvay" -Q "
                delete from dbo.RightCust where UserNo = 'demo'
                delete from dbo.RightWare where UserNo = 'demo'
                delete from dbo.RightSupply where UserNo = 'demo'
                delete from dbo.RightBrand where UserNo = 'demo'
                insert into dbo.RightCust (UserNo, Customer_ID) values ('demo', N'全部')
                insert into dbo.RightWare (UserNo, Warehouse_No) values ('demo', N'全部')
                insert into dbo.RightSupply (UserNo, Supply_No) values ('demo', N'全部')
                insert into dbo.RightBrand (UserNo, Brand) values ('demo', N'全部')"
        fi
        say "demo database ready in $(( $(date +%s) - t0 )) s (engine log $TSQL_DIR/server.log)"
    fi
fi

say "serving on http://$(reach "$addr"); sign on as an operator (demo in the demo database), then call any path with the cookie:"
echo "    cookie=\$($build/tools/signon -c $conf demo)"
echo "    curl -b \"\$cookie\" -d '{}' http://$(reach "$addr")/vantoq/goods.list"
say "restart: (cd $run && ./vantoqsrv -s reload); stop: Ctrl-C or scripts/run-local.sh stop"

# The living server that the pid file names, started in $run (a reload's new instance, which
# takes the pid file over before the one before it ends).
successor(){
    local pid
    pid=$(cat "$run/vantoqsrv.pid" 2>/dev/null) && [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null &&
        [ "$(readlink "/proc/$pid/cwd")" = "$(readlink -f "$run")" ] && echo "$pid"
}

cd "$run"
status=0
./vantoqsrv "$@" || status=$?
# After `./vantoqsrv -s reload` the new instance serves on: the Redis and the engine stay for it
# until the last instance has ended.
while [ "$stopping" = 0 ] && current=$(successor); do
    say "the restarted server (pid $current) serves on"
    while kill -0 "$current" 2>/dev/null; do sleep 0.2; done
done
exit $status
