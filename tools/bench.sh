#!/usr/bin/env bash
# Runs every benchmark executable of the release tree. Each executable runs in three rounds,
# each a fresh process that runs its set several times (ours and the peers taking turns), and
# every ratio is printed as the median of all rounds' passes with their range; the same rows go
# to build/release/bench-results/<executable>.json.
#   --quick   at least 0.1 s a case, 3 rounds of 2 passes: the README's main job
# Other arguments go to Google Benchmark (e.g. --benchmark_filter=Json,
# --benchmark_min_time=0.5 for a long pass) or to the ratio main (--ratio_rounds=N,
# --ratio_passes=N; given here, they win over the defaults).
#
# The rounds of all executables run side by side, ARDEL_BENCH_JOBS at a time (half the cores'
# count by default, 1 for one at a time), each pinned to its own share of the cores so that two
# never compete for one core; a ratio compares ours and the peer under the same conditions
# either way. An executable's output (its first round's table, then the ratios of all its
# rounds) is printed whole when its last round ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
results="$root/build/release/bench-results"
rm -rf "$results/logs" "$results/rounds" "$results/fixtures"
mkdir -p "$results/logs" "$results/rounds" "$results/fixtures"
# Inputs that take seconds to make are made once for all rounds (bench/support/SharedFixtures.h).
export ARDEL_BENCH_FIXTURES="$results/fixtures"

rounds=3
args=()
mergeArgs=()
for a in "$@"; do
  case "$a" in
    --quick) args+=(--benchmark_min_time=0.1 --ratio_passes=2) ;;
    --ratio_spread=*)
      args+=("$a")
      mergeArgs+=("$a")
      ;;
    --ratio_rounds=*)
      rounds="${a#--ratio_rounds=}"
      [[ "$rounds" =~ ^[1-9][0-9]?$ ]] || { echo "bad $a" >&2; exit 2; }
      ;;
    *) args+=("$a") ;;
  esac
done

cores="$(nproc)"
jobs="${ARDEL_BENCH_JOBS:-$((cores / 2))}"
((jobs >= 1)) || jobs=1
((jobs <= cores)) || jobs=$cores
width=$((cores / jobs))
mapfile -t allowed < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ if (NF == 2) for (c = $1; c <= $2; ++c) print c; else print $1 }')

merge="$root/build/release/bench/ardel_bench_merge"
mapfile -d '' exes < <(find "$root/build/release/bench" -type f -name '*_bench' -perm -u+x -print0 | sort -z)
if ((${#exes[@]} == 0)); then
  echo "no benchmarks built"
  exit 0
fi

# Every executable's first round, then every second round, and so on: the long executables'
# rounds spread over the slots instead of queueing behind each other.
tasks=()
for ((r = 1; r <= rounds; ++r)); do
  for exe in "${exes[@]}"; do tasks+=("$r $exe"); done
done

declare -A slotOf taskOf startOf roundsLeft secondsOf failedExe
for exe in "${exes[@]}"; do
  roundsLeft[$exe]=$rounds
  secondsOf[$exe]=0
done
free=()
for ((s = 0; s < jobs; ++s)); do free+=("$s"); done
failed=0
start=$SECONDS

roundFile() { echo "$results/rounds/$(basename "$2").$1"; }

finishExecutable() {
  local exe="$1" name
  name="$(basename "$exe")"
  local files=()
  for ((r = 1; r <= rounds; ++r)); do files+=("$(roundFile "$r" "$exe")"); done
  echo "=== $name (${secondsOf[$exe]} s in $rounds rounds)"
  cat "$results/logs/$name.1.txt"
  if [[ -n "${failedExe[$exe]:-}" ]]; then
    for ((r = 2; r <= rounds; ++r)); do cat "$results/logs/$name.$r.txt"; done
    echo "=== $name failed"
    failed=1
    return
  fi
  if ! "$merge" "${files[@]}" "${mergeArgs[@]}" --ratio_out="$results/$name.json"; then
    echo "=== $name: its rounds could not be merged"
    failed=1
  fi
}

finishOne() {
  local pid status=0
  wait -n -p pid || status=$?
  local r exe
  read -r r exe <<<"${taskOf[$pid]}"
  secondsOf[$exe]=$((secondsOf[$exe] + SECONDS - startOf[$pid]))
  ((status == 0)) || failedExe[$exe]=1
  free+=("${slotOf[$pid]}")
  unset "slotOf[$pid]" "taskOf[$pid]" "startOf[$pid]"
  roundsLeft[$exe]=$((roundsLeft[$exe] - 1))
  if ((roundsLeft[$exe] == 0)); then finishExecutable "$exe"; fi
}

for task in "${tasks[@]}"; do
  ((${#free[@]} > 0)) || finishOne
  slot="${free[0]}"
  free=("${free[@]:1}")
  read -r r exe <<<"$task"
  name="$(basename "$exe")"
  cpus="$(IFS=,; echo "${allowed[*]:$((slot * width)):$width}")"
  extra=(--ratio_round_out="$(roundFile "$r" "$exe")")
  ((r == 1)) || extra+=(--ratio_quiet --ratio_peers_only)
  taskset -c "$cpus" "$exe" "${args[@]}" "${extra[@]}" >"$results/logs/$name.$r.txt" 2>&1 &
  slotOf[$!]=$slot
  taskOf[$!]="$task"
  startOf[$!]=$SECONDS
done
while ((${#slotOf[@]} > 0)); do finishOne; done
rm -rf "$results/fixtures"

echo "benchmarks took $((SECONDS - start)) s ($jobs rounds at a time, $width cores each, on $cores cores)"
exit $failed
