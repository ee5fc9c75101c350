#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in their own folder (build-fuzz/), then runs each one for the given number of
# seconds, one after another on one core. Every target starts from the fixtures of its format
# (tests/fixtures/codecs/<name>/, tests/fixtures/hostile/<name>/, tests/fixtures/<name>/; the DXF
# target every drawing among the fixtures and the shared real drawings) and its dictionary
# fuzz/<name>.dict, and keeps what it learns in build-fuzz/corpus/<target>/ (out of the
# repository); inputs that crash, hang or leak are written to
# build-fuzz/findings/<target>/ and make the script fail.
#
# Usage: tools/fuzz.sh [seconds per target, default 60] [target...]; FUZZ_SEED=N fixes the seed.
# Installs clang and libFuzzer (as root) when they are missing; run tools/bootstrap.sh first
# for the libraries Corvane itself needs.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
build_dir=${CORVANE_FUZZ_BUILD_DIR:-build-fuzz}

missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_FUZZ=ON -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target corvane_fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build_dir/fuzz/fuzzers.txt"
fi

failed=()
for target in "${targets[@]}"; do
  [ -n "$target" ] || continue
  name=${target#fuzz_}
  corpus="$build_dir/corpus/$target"
  findings="$build_dir/findings/$target"
  mkdir -p "$corpus" "$findings"
  for seeds in "tests/fixtures/codecs/$name" "tests/fixtures/hostile/$name" "tests/fixtures/$name"; do
    [ -d "$seeds" ] && find "$seeds" -type f ! -name '*.png' -exec cp -n {} "$corpus/" \;
  done
  options=(-max_len=65536)
  if [ "$name" = dxf ]; then
    # Drawings: every DXF fixture and, beside a checkout that has them, the shared real drawings.
    find tests/fixtures ../shared/corpus -maxdepth 3 -type f -iname '*.dxf' -size -1024k \
      -exec cp -n {} "$corpus/" \; 2>/dev/null || true
    options=(-max_len=1048576)
  fi
  [ -f "fuzz/$name.dict" ] && options+=("-dict=fuzz/$name.dict")
  # A fixed seed (CI) makes short runs repeatable.
  [ -n "${FUZZ_SEED:-}" ] && options+=("-seed=$FUZZ_SEED")
  echo "== $target: $seconds s"
  # One process on one core; a picture may take at most 2 GB and an input 10 s.
  if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      "${options[@]}" -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" \
      > "$build_dir/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 40 "$build_dir/$target.log"
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build_dir/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]} (inputs in $build_dir/findings/)" >&2
  exit 1
fi
