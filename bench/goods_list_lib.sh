# Shared by the goods.list benchmarks that drive one server at a time over the 5k data set
# (sourced, after the script's own settings): the private engine, database and session of
# bench/tsql_lib.sh, PORT (default 18392) and SERVER_CPUS (default 4,5) for the servers,
# $after (this build's server) and goods_post.
PORT=${PORT:-18392}
SERVER_CPUS=${SERVER_CPUS-4,5}
command -v curl >/dev/null || { echo "needs curl"; exit 1; }
source bench/wrk_lib.sh
export SIZE=5k
source bench/tsql_lib.sh
after=$build/src/vantoqsrv

goods_post() {  # goods_post <body> [file]: one goods.list request with U1's session; the reply to the file or standard output
  curl -s -o "${2:-/dev/stdout}" -X POST -H 'Content-Type: application/json' \
    -H 'Cookie: vantoqsession=benchsession' -d "$1" "http://127.0.0.1:$PORT/vantoq/goods.list"
}
