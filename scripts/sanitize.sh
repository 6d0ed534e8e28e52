#!/usr/bin/env bash
# Builds the server and the tests that start, serve, restart and stop it with AddressSanitizer
# and UndefinedBehaviorSanitizer in build-asan/ (SANITIZE_BUILD_DIR overrides) and runs them:
# the engine, classifier and worker-pool tests, the serving and start-up tests of the binary, and
# the flows on the T-SQL engine that restart and stop servers under clients (when the engine is
# there). Every process writes its sanitizer reports to a file of its own, restarted instances
# too (they are nobody's child), and any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${SANITIZE_BUILD_DIR:-build-asan}
jobs=${JOBS:-$(nproc)}
started=$(date +%s)
if [ ! -f "$build_dir/build.ninja" ]; then
  # Line tables are all a report needs; -O1 keeps the stacks whole and the build short.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DVANTOQ_SANITIZE=ON -DVANTOQ_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" -j "$jobs" --target vantoqsrv signon test_http test_app test_app_tsql tsql_make_template
built=$(date +%s)

reports=$(cd "$build_dir" && pwd)/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
# exitcode: a report must not pass for the status 1 with which every stop of the server ends.
# The leak check stays off: the server ends by exit() with its pools and caches alive on purpose.
export ASAN_OPTIONS="log_path=$reports/asan:exitcode=86:detect_leaks=0:abort_on_error=0:strict_string_checks=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:exitcode=86"
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 900 \
  -R '^(EngineTest|ConnectionClassifier|ClassifyFirstBytes|WorkerPool|Serving|Startup)\.' || status=1

engine=${VANTOQ_TSQL_ENGINE:-$(pwd)/../shared/tsql-engine}
if [ -x "$engine/start" ]; then
  template=$(cd "$build_dir" && pwd)/tsql-template
  if bash tests/support/tsql_engine.sh template "$template" "$build_dir/tests/tsql_make_template"; then
    VANTOQ_TSQL_TEMPLATE=$template "$build_dir/tests/test_app_tsql" \
      --gtest_filter='FlowsTsql.Restarts*:FlowsTsql.*Upload*' || status=1
  else
    status=1
  fi
  bash tests/support/tsql_engine.sh untemplate "$template" || true
else
  echo "sanitize.sh: no T-SQL engine at $engine: the engine flows are skipped"
fi

if compgen -G "$reports/*" >/dev/null; then
  echo "sanitize.sh: sanitizer reports:"
  for f in "$reports"/*; do
    echo "== $f"
    head -n 80 "$f"
  done
  status=1
fi
echo "sanitize.sh: build $((built - started)) s, tests $(($(date +%s) - built)) s, status $status"
exit $status
