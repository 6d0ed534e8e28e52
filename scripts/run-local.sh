#!/usr/bin/env bash
# Installs what is missing, builds, starts a loopback Redis and runs vantoqsrv
# in run/ with the sample settings (copied once; edit run/vantoqsrv.toml).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh
mkdir -p run
[ -f run/vantoqsrv.toml ] || cp config/vantoqsrv.sample.toml run/vantoqsrv.toml
if ! redis-cli -h 127.0.0.1 -p 6379 ping >/dev/null 2>&1; then
  redis-server --bind 127.0.0.1 --port 6379 --daemonize yes --dir "$top/run" --logfile "$top/run/redis.log"
fi
cd run
exec "$top/build/src/vantoqsrv" "$@"
