#!/usr/bin/env bash
# Builds every fuzz target with clang and the sanitizers in build-fuzz/ (FUZZ_BUILD_DIR
# overrides) and runs each for FUZZ_SECONDS (default 30); fails on the first crash,
# leak or sanitizer report. Only the fuzz targets and the libraries they link are built.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${JOBS:-$(nproc)}
seconds=${FUZZ_SECONDS:-30}
if [ ! -f "$build_dir/build.ninja" ]; then
  # Line tables are all a sanitizer report needs (-g1): full debug info made the links slow and
  # the programs large.
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DVANTOQ_BUILD_FUZZ=ON -DVANTOQ_BUILD_TESTS=OFF
fi
cmake --build "$build_dir" -j "$jobs" --target fuzz_all
bin_dir=$(cd "$build_dir/fuzz" && pwd)
artifacts="$(cd "$build_dir" && pwd)/fuzz-artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  mkdir -p "$work/$name"
  # Seeds are read, never written: new inputs go to the scratch corpus.
  seeds=
  if [ -d "fuzz/corpus/$name" ]; then seeds="$PWD/fuzz/corpus/$name"; fi
  echo "fuzz: $name for ${seconds}s"
  # A crash makes libFuzzer leave its reproducer in $artifacts and end non-zero.
  if ! (cd "$work" && "$bin_dir/$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work/$name" $seeds \
        >"$work/$name.log" 2>&1); then
    echo "fuzz: $name FAILED (reproducer in $artifacts)"
    tail -n 60 "$work/$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$work/$name.log" | tail -n 2 || true
  fi
done
exit $status
