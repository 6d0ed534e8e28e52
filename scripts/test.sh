#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The tests labelled tsql
# run on the T-SQL engine of ../shared/tsql-engine (VANTOQ_TSQL_ENGINE overrides); without
# it they are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
engine=${VANTOQ_TSQL_ENGINE:-$(pwd)/../shared/tsql-engine}
[ -x "$engine/start" ] || echo "test.sh: no T-SQL engine at $engine: the engine tests (label tsql) are skipped"
ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900
