#!/usr/bin/env bash
# Runs vantoqsrv locally as a deployment in run/ (VANTOQ_RUN_DIR overrides):
#   scripts/run-local.sh [server options]  installs what is missing, builds the server and its
#                                          tools (RUN_LOCAL_BUILT=1: takes them as built in
#                                          BUILD_DIR), lays out run/, starts a Redis of its own
#                                          and, when no database is configured and the T-SQL
#                                          engine is present, a demo database on it; then runs
#                                          the server. Whatever it started stops with the
#                                          last instance; a restart of the server
#                                          (`./vantoqsrv -s reload` in run/) keeps them for the
#                                          new instance. Ctrl-C ends every instance, then the rest.
#   scripts/run-local.sh stop              stops every instance and what the first form
#                                          started; returns once all of it has ended (the
#                                          demo database is kept as the engine left it)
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
# it. It is kept in run/tsql between runs, as the engine's own data folder (nothing is packed or
# unpacked, whatever the database has grown to); delete that folder for a fresh one. Its login is
# a random one of its own (run/tsql.login); the engine's built-in login loses its password.
# Everything written under run/ is its owner's only (umask 077).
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

# Writes the text $2 to the file $1 whole: a reader sees the old file or the new one, never a
# truncated or half-written one.
write_whole(){ printf '%s\n' "$2" > "$1.$$.new" && mv -f "$1.$$.new" "$1"; }

# The address a client reaches `host:port` on (every interface is reached on loopback).
reach(){
    local host=${1%:*}
    case $host in ''|0.0.0.0|'[::]') host=127.0.0.1;; esac
    echo "$host:${1##*:}"
}
# Something accepts on `host:port`.
taken(){ local a; a=$(reach "$1"); (exec 3<>"/dev/tcp/${a%:*}/${a##*:}") 2>/dev/null; }

# A port on 127.0.0.1 that nothing accepts on, outside the kernel's range for the local ends of
# outgoing connections: a port from that range may be taken by any connection between the check
# and the bind (a Redis that then fails to bind, a server that cannot listen).
free_port(){
    local lo=32768 hi=60999 p n a1 b1 a2 b2
    { read -r lo hi < /proc/sys/net/ipv4/ip_local_port_range; } 2>/dev/null || true
    # Below the range, above the ports of well-known services; else above the range.
    a1=10000 b1=$((lo - 1)) a2=$((hi + 1)) b2=65535
    [ "$b1" -ge "$a1" ] || { a1=1024; [ "$b1" -ge "$a1" ] || b1=$((a1 - 1)); }
    n=$(( (b1 >= a1 ? b1 - a1 + 1 : 0) + (b2 >= a2 ? b2 - a2 + 1 : 0) ))
    [ "$n" -gt 0 ] || { say "no port outside the kernel's ephemeral range ($lo-$hi)" >&2; return 1; }
    for _ in $(seq 200); do
        p=$(( (RANDOM * 32768 + RANDOM) % n ))
        if [ "$b1" -ge "$a1" ] && [ "$p" -le $((b1 - a1)) ]; then p=$((a1 + p)); else p=$((a2 + p - (b1 >= a1 ? b1 - a1 + 1 : 0))); fi
        taken "127.0.0.1:$p" || { echo "$p"; return 0; }
    done
    say "no free port outside the kernel's ephemeral range ($lo-$hi)" >&2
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

# --- What runs -------------------------------------------------------------------------------
# The pid that the file $1 names, when that process lives and its command line holds $2.
living(){
    local pid
    pid=$(cat "$1" 2>/dev/null) || return 1
    case $pid in ''|*[!0-9]*) return 1;; esac
    [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$2" || return 1
    echo "$pid"
}
# Every living server that runs the binary of $run in $run: the first instance and every one a
# restart started, found by what they are rather than by the pid file, which names one of them.
instances(){
    local want link p
    want=$(readlink -f "$run") || return 0
    find /proc/[0-9]*/exe -maxdepth 0 \( -lname "$want/vantoqsrv" -o -lname "$want/vantoqsrv (deleted)" \) 2>/dev/null |
        while read -r link; do
            p=${link#/proc/}; p=${p%/exe}
            [ "$(readlink "/proc/$p/cwd" 2>/dev/null)" != "$want" ] || echo "$p"
        done || true   # a process that ended while find looked is not an error
    return 0
}
# The process $1 has ended: it is gone, or it is a zombie that its parent has not yet collected
# (the parent may itself be waiting for the caller).
gone(){
    local state
    state=$(awk '/^State:/ { print $2; exit }' "/proc/$1/status" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}
# Waits up to $2 tenths of a second for the process $1 to end.
ended(){
    local i
    for ((i = 0; i < $2; i++)); do gone "$1" && return 0; sleep 0.1; done
    gone "$1"
}
# Ends every instance: each is asked once to stop (it answers what it has accepted first), and
# one that a restart starts meanwhile is asked too. Whatever still runs after the longest time a
# request may take (the body deadline) is killed.
end_instances(){
    local asked=' ' left p i
    for ((i = 0; ; i++)); do
        left=$(instances)
        [ -n "$left" ] || return 0
        if [ "$i" -ge 6600 ]; then
            say "killing what has not ended: pid $(echo $left)"
            kill -KILL $left 2>/dev/null || true
            sleep 0.5
            return 0
        fi
        for p in $left; do
            case $asked in *" $p "*) ;; *) kill -TERM "$p" 2>/dev/null || true; asked="$asked$p ";; esac
        done
        [ $((i % 100)) -ne 99 ] || say "waiting for the server to finish its requests (pid $(echo $left))"
        sleep 0.1
    done
}

# --- The demo database's state in $run/tsql.env ---------------------------------------------------
# TSQL_DIR (the running engine's folder), TSQL_PORT, TSQL_FROM (the engine it started from: the
# shared one for a new database or a kept data folder, $run/tsql for a kept pack of an earlier
# version of this script) and TSQL_STATE: "starting", "making" (a new database that is not
# complete), "ready" (the data folder in TSQL_DIR is the one to keep: the next stop moves it into
# $run/tsql).
#
# The kept database is $run/tsql/data, the engine's data folder as its stop left it, and
# $run/tsql/engine_path. While it runs, the folder is in the engine's folder in a private one under
# /var/tmp, which the engine's user reaches (as root the engine runs as a user of its own, which
# may not reach $run) and whose local socket path stays short; it moves there and back by a rename
# (a copy when $run is on another filesystem). /var/tmp outlives a restart of the machine: a run
# that ended without its stop leaves the folder there, named in $run/tsql.env, and the next run
# moves it back first.
tsql_env(){
    local k v
    TSQL_DIR='' TSQL_PORT='' TSQL_FROM='' TSQL_STATE=''
    [ -f "$run/tsql.env" ] || return 1
    while IFS='=' read -r k v; do
        case $k in TSQL_DIR|TSQL_PORT|TSQL_FROM|TSQL_STATE) printf -v "$k" '%s' "$v";; esac
    done < "$run/tsql.env"
    # A file of the script before: its engine came from $run/tsql.from, and was complete.
    if [ -z "$TSQL_FROM" ] && [ -f "$run/tsql.from" ]; then
        TSQL_FROM=$(cat "$run/tsql.from" 2>/dev/null) || true
        TSQL_STATE=ready
    fi
    return 0
}
tsql_env_write(){
    write_whole "$run/tsql.env" "TSQL_DIR=$TSQL_DIR
TSQL_PORT=$TSQL_PORT
TSQL_FROM=$TSQL_FROM
TSQL_STATE=$TSQL_STATE"
}

# Stops the Redis and the engine that this script started in $run and waits for them. A complete
# database is moved into $run/tsql as the engine left it, so that the next run starts it again as
# it was; one that was being made when the run failed is dropped, and the next run makes it anew.
stop_services(){
    local pid
    if pid=$(living "$run/redis.pid" redis-server); then
        kill -TERM "$pid" 2>/dev/null || true
        ended "$pid" 100 || { kill -KILL "$pid" 2>/dev/null || true; ended "$pid" 20 || true; }
    fi
    rm -f "$run/redis.pid"
    if tsql_env; then
        if [ -n "$TSQL_DIR" ] && [ -f "$TSQL_DIR/engine_path" ]; then
            "${TSQL_FROM:-$engine}/stop" "$TSQL_DIR" --keep >/dev/null 2>&1 || "$engine/stop" "$TSQL_DIR" --keep >/dev/null 2>&1 || true
        fi
        if [ "$TSQL_STATE" = ready ] && [ -d "$TSQL_DIR/data" ]; then
            rm -rf "$run/tsql.making"
            mkdir -p "$run/tsql.making"
            if move_folder "$TSQL_DIR/data" "$run/tsql.making/data" &&
                cp "$TSQL_DIR/engine_path" "$run/tsql.making/engine_path"; then
                # The kept database is replaced only by a whole one.
                rm -rf "$run/tsql.old"
                [ ! -e "$run/tsql" ] || mv -T "$run/tsql" "$run/tsql.old"
                mv -T "$run/tsql.making" "$run/tsql"
                rm -rf "$run/tsql.old"
            else
                say "the demo database could not be moved into $run/tsql: it stays in $TSQL_DIR/data (the next run moves it)"
                [ ! -d "$run/tsql.making/data" ] || mv -T "$run/tsql.making/data" "$TSQL_DIR/data" || true
                rm -rf "$run/tsql.making"
                return 1
            fi
        elif [ "$TSQL_STATE" = making ]; then
            say "the demo database was not complete: dropped (the next run makes it anew)"
            rm -f "$run/tsql.login"
        fi
        [ -z "$TSQL_DIR" ] || drop_engine_folder "$TSQL_DIR"
        rm -f "$run/tsql.env" "$run/tsql.from"
    fi
    # A pack that was interrupted between its two renames.
    [ -e "$run/tsql" ] || [ ! -d "$run/tsql.old" ] || mv -T "$run/tsql.old" "$run/tsql"
    return 0
}
# Moves the folder $1 to $2 (which does not exist yet) whole: a rename on one filesystem; across
# two, a copy that takes the name $2 only once it is complete, and then the removal of $1.
move_folder(){
    if [ "$(stat -c %d "$1")" = "$(stat -c %d "$(dirname "$2")")" ]; then
        mv -T "$1" "$2"
    else
        rm -rf "$2.part" && cp -a "$1" "$2.part" && mv -T "$2.part" "$2" && rm -rf "$1"
    fi
}
# A new private folder for an engine under $1 (the engine's user reaches it): its path.
engine_home(){
    local home
    home=$(mktemp -d "$1/vantoq-tsql.XXXXXX") || return 1
    # As root the engine runs as its own user (which its first start makes), who must reach it.
    if [ "$(id -u)" -eq 0 ]; then
        if id tsqlengine >/dev/null 2>&1; then chown tsqlengine "$home"; else chmod 755 "$home"; fi
    fi
    echo "$home"
}
# Removes an engine folder made by this script: the instance and the private folder around it.
drop_engine_folder(){
    local home=${1%/*}
    case ${home##*/} in vantoq-tsql.*) rm -rf "$home";; *) rm -rf "$1";; esac
}

# Starts the engine of $TSQL_FROM on a free port, in a folder of its own inside a private one
# (the engine's local socket lets in whoever reaches it). An engine that did not take its TDS
# port (another program took it first) is stopped and another port tried: a login made on the
# port would go to that program's engine.
tsql_start(){
    local home try why failed pg tries=12 failures=0
    for ((try = 1; try <= tries; try++)); do
        # (`set -e` is off in a function that the caller tests: each step is checked.)
        home=$(engine_home /var/tmp) || return 1
        TSQL_DIR=$home/engine TSQL_STATE=starting
        TSQL_PORT=$(free_port) || { rm -rf "$home"; return 1; }
        tsql_env_write || return 1
        why=
        if (umask "$engine_umask" && "$TSQL_FROM/start" --port "$TSQL_PORT" --dir "$TSQL_DIR" >/dev/null) &&
            engine_listens "$TSQL_DIR/server.log" "$TSQL_PORT"; then
            # The engine picks the port of its own listener itself, from a range that overlaps
            # the ephemeral one: an engine on such a port is started again.
            pg=$(engine_ports "$TSQL_DIR/server.log" | grep -vx "$TSQL_PORT" | head -n 1)
            if [ -z "$pg" ] || ! ephemeral "$pg"; then
                [ "$(id -u)" -ne 0 ] || chown tsqlengine "$home"
                chmod 700 "$home" "$TSQL_DIR"
                return 0
            fi
            why="its own listener took 127.0.0.1:$pg, a port of the ephemeral range"
        fi
        if [ -z "$why" ]; then
            failed=$(failed_port "$TSQL_DIR/server.log")
            if [ -n "$failed" ]; then why="it could not bind 127.0.0.1:$failed"; else why="it did not listen on 127.0.0.1:$TSQL_PORT"; fi
            failures=$((failures + 1))
        fi
        [ ! -f "$TSQL_DIR/engine_path" ] || "$TSQL_FROM/stop" "$TSQL_DIR" >/dev/null 2>&1 || true
        drop_engine_folder "$TSQL_DIR"
        rm -f "$run/tsql.env"
        case $why in *ephemeral*) ;; *)
            [ "$failures" -lt 3 ] && [ "$try" -lt "$tries" ] || break
            say "the T-SQL engine did not start: $why (try $failures), trying other ports";; esac
    done
    say "the T-SQL engine did not start: $why"
    return 1
}
# The engine of the log $1 listens on its TDS port $2 (an engine whose TDS port another program
# took starts all the same, without it).
engine_listens(){
    grep -qx ".*listening on IPv4 address \"127.0.0.1\", port $2" "$1" 2>/dev/null &&
        ! grep -q "sockets to accept TDS connections" "$1"
}
# The ports the engine of the log $1 listens on, and the one it could not bind.
engine_ports(){ sed -n 's/.*listening on IPv4 address "127.0.0.1", port \([0-9]*\)$/\1/p' "$1" 2>/dev/null || true; }
failed_port(){ sed -n 's/.*already running on port \([0-9]*\).*/\1/p' "$1" 2>/dev/null | head -n 1 || true; }
# Whether port $1 lies in the kernel's range for the local ends of outgoing connections.
ephemeral(){
    local lo=32768 hi=60999
    { read -r lo hi < /proc/sys/net/ipv4/ip_local_port_range; } 2>/dev/null || true
    [ "$1" -ge "$lo" ] && [ "$1" -le "$hi" ]
}

# Starts the engine on the kept data folder $run/tsql/data, moved into an engine folder of its own
# in a private one, on free ports (as the engine's start does for a fresh instance). From the
# move on the folder is the one to keep: a start that fails leaves it to the stop, which moves it
# back.
tsql_resume(){
    local home eng pgport try log failed as=()
    # The binaries that made the database; when they are gone (/var/tmp was cleared), those of
    # the engine, unpacked by its start.
    eng=$(cat "$run/tsql/engine_path" 2>/dev/null) || eng=
    if [ ! -x "$eng/bin/pg_ctl" ]; then
        home=$(engine_home /var/tmp) || return 1
        if ! (umask "$engine_umask" && "$engine/start" --dir "$home/engine" >/dev/null); then
            say "the T-SQL engine of $engine did not start"
            drop_engine_folder "$home/engine"; return 1
        fi
        eng=$(cat "$home/engine/engine_path")
        "$engine/stop" "$home/engine" >/dev/null 2>&1 || true
        drop_engine_folder "$home/engine"
    fi
    home=$(engine_home /var/tmp) || return 1
    TSQL_DIR=$home/engine TSQL_STATE=ready TSQL_PORT=
    mkdir -m 700 "$TSQL_DIR" && printf '%s\n' "$eng" > "$TSQL_DIR/engine_path" || return 1
    [ "$(id -u)" -ne 0 ] || { chown -R tsqlengine "$TSQL_DIR" && as=(runuser -u tsqlengine --); } || return 1
    tsql_env_write || return 1
    move_folder "$run/tsql/data" "$TSQL_DIR/data" || return 1
    log=$TSQL_DIR/server.log
    for try in 1 2 3; do
        TSQL_PORT=$(free_port) && pgport=$(free_port) || return 1
        tsql_env_write || return 1
        [ ! -f "$log" ] || mv -f "$log" "$log.$try"
        if "${as[@]}" env LD_LIBRARY_PATH="$eng/lib" "$eng/bin/pg_ctl" -D "$TSQL_DIR/data" -l "$log" -w -t 300 \
                -o "-p $pgport -k $TSQL_DIR -c babelfishpg_tds.port=$TSQL_PORT" start >/dev/null &&
            engine_listens "$log" "$TSQL_PORT"; then
            for _ in $(seq 100); do taken "127.0.0.1:$TSQL_PORT" && return 0; sleep 0.1; done
        fi
        "${as[@]}" env LD_LIBRARY_PATH="$eng/lib" "$eng/bin/pg_ctl" -D "$TSQL_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
        failed=$(failed_port "$log")
        say "the T-SQL engine did not start on the kept database (try $try${failed:+: it could not bind 127.0.0.1:$failed}; its log: $log)"
    done
    return 1
}

# The first login of the engine is the same on every machine (and a superuser); the demo database
# gets a login of its own, a random one, kept in $run/tsql.login. Every other login of the engine
# loses its password, so that only the holder of that file reads or changes the demo data.
tsql_own_login(){
    local name password eng pgport
    # Each step is checked: the caller tests the function, which switches `set -e` off in it.
    name=vantoq_$(secret | cut -c1-12) && password=$(secret) || return 1
    "$build/tools/sqlapply" --source "sqlserver://babelfish_user:BbfLocal123@127.0.0.1:$TSQL_PORT?database=master" -Q "
        create login [$name] with password = '$password'
        alter server role sysadmin add member [$name]" >/dev/null || return 1
    eng=$(cat "$TSQL_DIR/engine_path") && pgport=$(sed -n 4p "$TSQL_DIR/data/postmaster.pid") || return 1
    LD_LIBRARY_PATH=$eng/lib "$eng/bin/psql" -h "$TSQL_DIR" -p "$pgport" -U babelfish_user -d postgres \
        -v ON_ERROR_STOP=1 -qAt -c "do \$\$ declare r record; begin
            for r in select rolname from pg_roles where rolcanlogin and rolname <> '$name' loop
                execute format('alter role %I password null', r.rolname);
            end loop; end \$\$" >/dev/null || return 1
    write_whole "$run/tsql.login" "$name:$password"
}

case "${1:-}" in
layout)
    layout "${2:?usage: run-local.sh layout DIR}"
    exit 0;;
stop)
    # The running script ends its servers, then packs the database and stops what it started.
    if spid=$(living "$run/run-local.pid" run-local.sh); then
        kill -TERM "$spid"
        for ((i = 1; ; i++)); do
            ended "$spid" 100 && break
            if [ "$i" -ge 90 ]; then say "the running script (pid $spid) has not ended"; exit 1; fi
            say "waiting for the running script (pid $spid) to end"
        done
    fi
    # What a killed script left running.
    end_instances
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
if spid=$(living "$run/run-local.pid" run-local.sh); then
    say "already running (pid $spid); stop it with: scripts/run-local.sh stop"; exit 1
fi
if [ -d "$run" ] && left=$(instances) && [ -n "$left" ]; then
    say "a server of an earlier run still runs in $run (pid $(echo $left)); stop it with: scripts/run-local.sh stop"; exit 1
fi
# Everything this script writes under $run, and what the server writes there, is its owner's only.
engine_umask=$(umask)
umask 077
stop_services   # what a killed run left behind
layout "$run"
chmod -R go-rwx "$run"
conf=$run/vantoqsrv.toml
write_whole "$run/run-local.pid" $$
trap 'stop_services; rm -f "$run/run-local.pid"' EXIT
# A stop signal (Ctrl-C, or `run-local.sh stop`) ends every instance, the first one and those its
# restarts started, before the Redis and the engine that they use.
# A second Ctrl-C while they finish would end the script and with it their Redis and engine.
trap 'trap "" INT TERM; say "stopping"; end_instances; exit 0' INT TERM

# Redis: our own on a free port, unless the settings name another server. It asks for a password
# (kept in the settings), so that no other local user reads the sessions in it; the password is
# in a file of its own rather than on its command line, which every user can read.
redis=$(toml_get "$conf" redisdb server)
if [ "$redis" = "127.0.0.1:6379" ] || toml_marked "$conf" redisdb server; then
    command -v redis-server >/dev/null || { say "redis-server is not installed (scripts/install-deps.sh installs it)"; exit 1; }
    password=$(toml_get "$conf" redisdb password)
    if [ -z "$password" ]; then
        password=$(secret)
        toml_set "$conf" redisdb password "$password"
    fi
    up=
    # Another program may take the port between the check and Redis's bind: a few ports are tried.
    for _ in 1 2 3; do
        port=$(free_port)
        printf 'bind 127.0.0.1\nport %s\nrequirepass "%s"\n' "$port" \
            "$(printf '%s' "$password" | sed 's/[\\"]/\\&/g')" > "$run/redis.conf"
        redis-server "$run/redis.conf" --save '' --appendonly no --dir "$run" \
            --logfile "$run/redis.log" --daemonize no </dev/null >"$run/redis.out" 2>&1 &
        rpid=$!
        write_whole "$run/redis.pid" "$rpid"
        for _ in $(seq 50); do
            [ "$(REDISCLI_AUTH=$password redis-cli -p "$port" ping 2>/dev/null)" = PONG ] && { up=1; break; }
            ! gone "$rpid" || break
            sleep 0.1
        done
        [ -z "$up" ] || break
        kill -TERM "$rpid" 2>/dev/null || true
        ended "$rpid" 50 || kill -KILL "$rpid" 2>/dev/null || true
        rm -f "$run/redis.pid"
    done
    if [ -z "$up" ]; then
        say "redis did not start (the last try on 127.0.0.1:$port); it said:"
        { tail -n 5 "$run/redis.log" 2>/dev/null || true; cat "$run/redis.out" 2>/dev/null || true; } | sed 's/^/    /' >&2
        exit 1
    fi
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
        # The kept database: its data folder, or a pack of an earlier version of this script
        # (which the stop turns into a data folder); else a new one.
        TSQL_FROM=$engine kept=
        if [ -d "$run/tsql/data" ]; then kept=folder
        elif [ -x "$run/tsql/start" ]; then kept=pack TSQL_FROM=$run/tsql
        fi
        t0=$(date +%s)
        if [ "$kept" = folder ]; then
            if ! tsql_resume; then
                say "if the database kept in $run/tsql is damaged, delete that folder for a fresh one"
                exit 1
            fi
        elif ! tsql_start; then
            say "the T-SQL engine of $TSQL_FROM did not start (its words are above)"
            [ -z "$kept" ] || say "if the database kept in $run/tsql is damaged, delete that folder for a fresh one"
            exit 1
        fi
        [ -n "$kept" ] || TSQL_STATE=making
        tsql_env_write
        # A new database, or one kept by this script before it had a login of its own.
        if [ -z "$kept" ] || [ ! -f "$run/tsql.login" ]; then
            if ! tsql_own_login; then
                say "the demo database's own login could not be made"
                [ -z "$kept" ] || say "(the database kept in $run/tsql has no login in $run/tsql.login: delete that folder for a fresh one)"
                exit 1
            fi
        fi
        login=$(cat "$run/tsql.login")
        login="$login@127.0.0.1:$TSQL_PORT"
        if ! "$build/tools/sqlapply" --source "sqlserver://$login?database=master" -Q "select 1" >/dev/null; then
            say "the login of $run/tsql.login does not sign on to the database kept in $run/tsql: delete that folder for a fresh one"
            exit 1
        fi
        toml_set "$conf" database source "sqlserver://$login?database=morvay"
        schema=$(toml_get "$conf" database schema)
        if [ -z "$kept" ]; then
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
        TSQL_STATE=ready
        tsql_env_write
        say "demo database ready in $(( $(date +%s) - t0 )) s (engine log $TSQL_DIR/server.log)"
    fi
fi

say "serving on http://$(reach "$addr"); sign on as an operator (demo in the demo database), then call any path with the cookie:"
echo "    cookie=\$($build/tools/signon -c $conf demo)"
echo "    curl -b \"\$cookie\" -d '{}' http://$(reach "$addr")/vantoq/goods.list"
say "restart: (cd $run && ./vantoqsrv -s reload); stop: Ctrl-C or scripts/run-local.sh stop"

cd "$run"
status=0
# In the background, so that a stop signal reaches the trap at once rather than after the server
# has ended; the trap ends the server.
./vantoqsrv "$@" &
first=$!
# After `./vantoqsrv -s reload` the new instance serves on: the Redis and the engine stay for it
# until the last instance has ended. Each restart is told once, by the instance that took the pid
# file over (it writes the file once it listens), with the address it read from the settings: the
# old instance that still answers its requests and the `-s reload` command itself are no news.
shown=$first
running=1
while :; do
    if [ -n "$running" ] && gone "$first"; then
        wait "$first" || status=$?
        running=
    fi
    left=$(instances)
    [ -n "$running" ] || [ -n "$left" ] || break
    pid=$(cat vantoqsrv.pid 2>/dev/null) || pid=
    case " $(echo $left) " in
    *" $pid "*)
        if [ "$pid" != "$shown" ]; then
            say "the restarted server (pid $pid) serves on http://$(reach "$(toml_get "$conf" httpserver addr)")"
            shown=$pid
        fi;;
    esac
    sleep 0.2
done
exit $status
