#!/usr/bin/env bash
# Runs every benchmark executable of the release tree. Each runs its whole set several times
# (ours and the peers taking turns), in three rounds of fresh processes, and prints every ratio
# as the median of all rounds' passes with their range; the same rows go to
# build/release/bench-results/<executable>.json.
#   --quick   at least 0.1 s a case, 3 rounds of 2 passes: the README's main job
# Other arguments go to Google Benchmark (e.g. --benchmark_filter=Json,
# --benchmark_min_time=0.5 for a long pass) or to the ratio main (--ratio_rounds=N,
# --ratio_passes=N; given here, they win over the defaults).
#
# Executables run side by side, ARDEL_BENCH_JOBS at a time (a quarter of the cores by default,
# 1 for one at a time), each pinned to its own share of the cores so that two never compete
# for one core; a ratio compares ours and the peer under the same conditions either way. Each
# executable's output is printed whole when it ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
results="$root/build/release/bench-results"
mkdir -p "$results/logs"
args=(--ratio_rounds=3)
for a in "$@"; do
  if [[ "$a" == --quick ]]; then args+=(--benchmark_min_time=0.1 --ratio_passes=2); else args+=("$a"); fi
done

cores="$(nproc)"
jobs="${ARDEL_BENCH_JOBS:-$((cores / 4))}"
((jobs >= 1)) || jobs=1
((jobs <= cores)) || jobs=$cores
width=$((cores / jobs))

mapfile -d '' exes < <(find "$root/build/release/bench" -type f -name '*_bench' -perm -u+x -print0 | sort -z)
if ((${#exes[@]} == 0)); then
  echo "no benchmarks built"
  exit 0
fi

declare -A slotOf nameOf startOf
free=()
for ((s = 0; s < jobs; ++s)); do free+=("$s"); done
failed=0
start=$SECONDS

finishOne() {
  local pid status=0
  wait -n -p pid || status=$?
  local name="${nameOf[$pid]}"
  echo "=== $name ($((SECONDS - startOf[$pid])) s)"
  cat "$results/logs/$name.txt"
  if ((status != 0)); then
    echo "=== $name failed with status $status"
    failed=1
  fi
  free+=("${slotOf[$pid]}")
  unset "slotOf[$pid]" "nameOf[$pid]" "startOf[$pid]"
}

for exe in "${exes[@]}"; do
  ((${#free[@]} > 0)) || finishOne
  slot="${free[0]}"
  free=("${free[@]:1}")
  name="$(basename "$exe")"
  first=$((slot * width))
  taskset -c "$first-$((first + width - 1))" "$exe" "${args[@]}" --ratio_out="$results/$name.json" \
    >"$results/logs/$name.txt" 2>&1 &
  slotOf[$!]=$slot
  nameOf[$!]=$name
  startOf[$!]=$SECONDS
done
while ((${#slotOf[@]} > 0)); do finishOne; done

echo "benchmarks took $((SECONDS - start)) s ($jobs at a time on $cores cores)"
exit $failed
