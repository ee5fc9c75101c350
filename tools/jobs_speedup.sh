#!/usr/bin/env bash
# Measures how much faster a tree converts with /jobs=2 than with one job: a tree of 200 copies
# of the medium benchmark drawing and 200 real drawings (the shared corpus, repeated), each run
# three times, best of three; also checks that both runs wrote the same bytes.
#
# Usage: tools/jobs_speedup.sh MEDIUM.dxf CORPUS_FOLDER [corvane binary] [copies, default 200]
set -euo pipefail
medium=$1
corpus=$2
corvane=${3:-build/app/corvane}
count=${4:-200}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/medium" "$work/tree/real"
for i in $(seq 1 "$count"); do ln -s "$(realpath "$medium")" "$work/tree/medium/m$i.dxf"; done
mapfile -t drawings < <(find "$corpus" -maxdepth 1 -type f -iname '*.dxf' | sort)
[ ${#drawings[@]} -gt 0 ] || { echo "no drawings in $corpus" >&2; exit 2; }
for i in $(seq 0 $((count - 1))); do
  ln -s "$(realpath "${drawings[$((i % ${#drawings[@]}))]}")" "$work/tree/real/r$i.dxf"
done

best() { # jobs
  local best_s=
  for run in 1 2 3; do
    rm -rf "$work/out$1"
    local start end
    start=$(date +%s.%N)
    "$corvane" "$work/tree/*.dxf" /sa=png /tardir="$work/out$1" /keeptree /jobs="$1" /noini 2>/dev/null || true
    end=$(date +%s.%N)
    local s
    s=$(echo "$end - $start" | bc)
    if [ -z "$best_s" ] || [ "$(echo "$s < $best_s" | bc)" = 1 ]; then best_s=$s; fi
  done
  echo "$best_s"
}

one=$(best 1)
two=$(best 2)
if diff -r "$work/out1" "$work/out2" >/dev/null; then same=yes; else same=NO; fi
printf 'files: %d   /jobs=1: %.2f s   /jobs=2: %.2f s   speed-up: %.2f   same bytes: %s\n' \
  $((2 * count)) "$one" "$two" "$(echo "$one / $two" | bc -l)" "$same"
