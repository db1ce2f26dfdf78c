#!/usr/bin/env bash
# Runs every benchmark executable of the release tree. --quick takes a short minimum time per
# benchmark; other arguments go to Google Benchmark (e.g. --benchmark_filter=Json).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
args=()
for a in "$@"; do
  if [[ "$a" == --quick ]]; then args+=(--benchmark_min_time=0.05); else args+=("$a"); fi
done
found=0
while IFS= read -r -d '' exe; do
  found=1
  echo "=== $(basename "$exe")"
  "$exe" "${args[@]}"
done < <(find "$root/build/release/bench" -type f -name '*_bench' -perm -u+x -print0 | sort -z)
[[ $found -eq 1 ]] || echo "no benchmarks built"
