# Shared by the load tests on the T-SQL engine (sourced after wrk_lib.sh; session_check_p99.sh): a private engine, a
# database "benchdb" with the stand-in ERP, the installer and the benchmark data set
# (tools/erpscale, SIZE, default tiny), a redis-server, and the session "benchsession" of the
# user U1, who holds the data set's role and brand rights. Stops everything on exit.
#   BUILD_DIR (default build): where vantoqsrv, sqlapply, erpscale and ping_server are built
#   LIFETIME: database.conn_max_lifetime of the servers (default 60, the server's default)
#   DB_EXTRA: more lines for their [database] table (log_level = "warn" logs slow statements),
#   HTTP_EXTRA for their [httpserver] table (worker_threads = 32)
#   ENGINE_CPUS: CPUs the engine is pinned to (default: not pinned)
#   SERVER_OUT: a folder that keeps each server's standard output as <label>.out
build=$(realpath "${BUILD_DIR:-build}")  # absolute: the servers run in folders of their own
SIZE=${SIZE:-tiny}
LIFETIME=${LIFETIME:-60}
engine=${VANTOQ_TSQL_ENGINE:-../shared/tsql-engine}
[ -x "$engine/start" ] || engine=/work/shared/tsql-engine
for f in src/vantoqsrv tools/sqlapply tools/erpscale bench/ping_server; do
  [ -x "$build/$f" ] || { echo "build $build/$f first (ninja -C $build vantoqsrv sqlapply erpscale ping_server)"; exit 1; }
done
command -v redis-server >/dev/null || { echo "needs redis-server"; exit 1; }

work=$(mktemp -d)
tsql_dir=""
tsql_cleanup() {
  stop_servers
  if [ -n "$tsql_dir" ]; then "$engine/stop" "$tsql_dir" >/dev/null 2>&1 || true; fi
}
trap tsql_cleanup EXIT
eval "$("$engine/start")"
tsql_dir=$TSQL_DIR
# ENGINE_CPUS pins the engine (its server process and every process it has or starts), so that
# it does not take the CPUs of the server and of the load generator.
if [ -n "${ENGINE_CPUS:-}" ]; then
  engine_pid=$(head -1 "$TSQL_DIR/data/postmaster.pid")
  for p in "$engine_pid" $(pgrep -P "$engine_pid"); do taskset -a -cp "$ENGINE_CPUS" "$p" >/dev/null; done
fi
# Ends the engine's client sessions and waits (at most a minute) until they are gone: a server that
# was killed leaves its sessions running their statement (a first call compiling a list for tens of
# seconds on a loaded engine), which the next measured server would otherwise share the engine with.
end_engine_clients() {
  local pid=${engine_pid:-$(head -1 "$TSQL_DIR/data/postmaster.pid")} p left
  for _ in $(seq 600); do
    left=0
    for p in $(pgrep -P "$pid"); do
      case "$( (tr '\0' ' ' < "/proc/$p/cmdline") 2>/dev/null)" in
        "postgres: babelfish_user"*) kill -TERM "$p" 2>/dev/null && left=1 ;;
      esac
    done
    [ "$left" = 0 ] && return 0
    sleep 0.1
  done
}
driver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so
[ -e "$driver" ] || driver=FreeTDS
source_of() { echo "server=127.0.0.1,$TSQL_PORT;user id=babelfish_user;password=BbfLocal123;database=$1;driver=$driver;TDS_Version=7.4"; }
odbc_of() { echo "Driver={$driver};Server=127.0.0.1;Port=$TSQL_PORT;UID=babelfish_user;PWD=BbfLocal123;Database=$1;TDS_Version=7.4"; }
# The database of the servers toml() describes; make_bench_db makes more (one per binary when
# their installers differ).
bench_db=benchdb
sql_on() { local db=$1; shift; "$build/tools/sqlapply" --source "$(source_of "$db")" "$@" >/dev/null; }
sql_on_bench() { sql_on "$bench_db" "$@"; }

redis_port=${REDIS_PORT:-18290}
redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no --dir "$work" >/dev/null &
pids+=($!)
wait_port "$redis_port"

toml() {  # toml <port>: the vantoqsrv.toml of a server on that port
  printf '[httpserver]\naddr = "127.0.0.1:%s"\nappid = "benchapp"\n%s\n[database]\nschema = "vantoq"\nsource = "%s"\nconn_max_lifetime = %s\n%s\n[redisdb]\nserver = "127.0.0.1:%s"\n' \
    "$1" "${HTTP_EXTRA:-}" "$(source_of "$bench_db")" "$LIFETIME" "${DB_EXTRA:-}" "$redis_port"
}
# U2 holds the same rights: the other user of the benches that share the server between users.
cat > "$work/user.sql" <<'SQL'
insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('U1', 'bench', 0), ('U2', 'bench2', 0)
insert into vantoq.ztuser (id, isadmin) values ('U1', 0), ('U2', 0)
insert into vantoq.ztuser_role (user_id, role_id) values ('U1', 'ZR1'), ('U2', 'ZR1')
insert into dbo.RightBrand (UserNo, Brand) select u.UserNo, r.Brand from dbo.RightBrand r
  cross join (select 'U1' UserNo union all select 'U2') u where r.UserNo = 'ZU1'
SQL
# make_bench_db <database> <vantoqsrv>: the stand-in ERP, that binary's installer, the data set
# (SIZE, GOODS goods when set) and U1.
make_bench_db() {
  echo "create database $1" > "$work/create.sql"
  sql_on master "$work/create.sql"
  SQLAPPLY=$build/tools/sqlapply BUILD_DIR=$build tools/erpdb/apply.sh --source "$(source_of "$1")" >/dev/null
  mkdir -p "$work/setup-$1"
  bench_db=$1 toml 18291 > "$work/setup-$1/vantoqsrv.toml"
  (cd "$work/setup-$1" && echo yes | "$2" -initdb >/dev/null)
  load_started=$(date +%s.%N)
  "$build/tools/erpscale" --size "$SIZE" ${GOODS:+--goods "$GOODS"} ${KIND_BILLS:+--kind-bills "$KIND_BILLS"} > "$work/scale.sql"
  sql_on "$1" "$work/scale.sql"
  load_seconds=$(echo "$(date +%s.%N) - $load_started" | bc -l)
  sql_on "$1" "$work/user.sql"
}
# use_build <before|after>: sets db and bin to that build's database and server ($before, $after
# of the script); the build before gets a database of its own, made here.
use_build() {
  db=benchdb
  bin=$after
  if [ "$1" = before ]; then
    db=beforedb
    bin=$before
    make_bench_db "$db" "$bin"
  fi
}
make_bench_db benchdb "$build/src/vantoqsrv"
mkdir -p "$work/setup"
toml 18291 > "$work/setup/vantoqsrv.toml"
# bench_session <id> [user]: ping_server writes the session <id> of that user (default U1) with
# the same settings, then goes. "benchsession" of U1 is written here.
bench_session() {
  (cd "$work/setup" && PING_REDIS="127.0.0.1:$redis_port" PING_SESSION=$1 PING_USER=${2:-U1} \
    exec "$(realpath "$build/bench/ping_server")" 127.0.0.1:${PING_PORT:-18299} "$work/setup/logs" >/dev/null) &
  local ping=$!
  wait_port "${PING_PORT:-18299}"
  kill "$ping"; wait "$ping" 2>/dev/null || true
}
bench_session benchsession

start_server() {  # start_server <label> <binary> <port>: $server_pid is its pid
  mkdir -p "$work/$1"
  toml "$3" > "$work/$1/vantoqsrv.toml"
  local out=/dev/null
  [ -n "${SERVER_OUT:-}" ] && out=$SERVER_OUT/$1.out
  (cd "$work/$1" && exec "${server_on[@]}" "$2" >"$out" 2>&1) &
  server_pid=$!
  pids+=($server_pid)
  wait_port "$3"
}
