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
# The rounds of all executables run side by side, each pinned to cores of its own so that two
# never compete for one core: two cores a round, one for the executables that run on one thread
# (ARDEL_BENCH_JOBS=N instead runs N rounds at a time on equal shares, 1 for one at a time); a
# ratio compares ours and the peer under the same conditions either way. An executable's output
# (its first round's table, then the ratios of all its rounds) is printed whole when its last
# round ends.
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
mapfile -t allowed < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ if (NF == 2) for (c = $1; c <= $2; ++c) print c; else print $1 }')
# A round has two cores of its own; the executables whose benchmarks and peers all run on one
# thread (their processes' CPU time equals their wall time) need only one. ARDEL_BENCH_JOBS
# instead gives every round an equal share.
declare -A oneThread
for name in morvel_audio_bench morvel_audioformats_bench morvel_compression_bench morvel_core_bench \
  morvel_graphics_bench morvel_gui_bench morvel_imageformats_bench ravelo_effects_bench ardel_audio_bench \
  ardel_media_bench ardel_model_bench; do
  oneThread[$name]=1
done
if [[ -n "${ARDEL_BENCH_JOBS:-}" ]]; then
  jobs="$ARDEL_BENCH_JOBS"
  ((jobs >= 1)) || jobs=1
  ((jobs <= cores)) || jobs=$cores
  width=$((cores / jobs))
  oneThread=()
else
  width=$((cores >= 2 ? 2 : 1))
fi

merge="$root/build/release/bench/ardel_bench_merge"
mapfile -d '' exes < <(find "$root/build/release/bench" -type f -name '*_bench' -perm -u+x -print0 | sort -z)
if ((${#exes[@]} == 0)); then
  echo "no benchmarks built"
  exit 0
fi

declare -A coresOf needOf taskOf startOf roundsLeft secondsOf failedExe
for exe in "${exes[@]}"; do
  roundsLeft[$exe]=$rounds
  secondsOf[$exe]=0
  needOf[$exe]=$width
  [[ -z "${oneThread[$(basename "$exe")]:-}" ]] || needOf[$exe]=1
done
# Every executable's first round, then every second round, and so on: the long executables'
# rounds spread over the cores instead of queueing behind each other.
tasks=()
for ((r = 1; r <= rounds; ++r)); do
  for exe in "${exes[@]}"; do tasks+=("$r $exe"); done
done
freeCores=("${allowed[@]:0:cores}")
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
  read -r -a returned <<<"${coresOf[$pid]}"
  freeCores+=("${returned[@]}")
  unset "coresOf[$pid]" "taskOf[$pid]" "startOf[$pid]"
  roundsLeft[$exe]=$((roundsLeft[$exe] - 1))
  if ((roundsLeft[$exe] == 0)); then finishExecutable "$exe"; fi
}

startTask() {
  local r exe name need
  read -r r exe <<<"$1"
  name="$(basename "$exe")"
  need="${needOf[$exe]}"
  local cpus=("${freeCores[@]:0:need}")
  freeCores=("${freeCores[@]:need}")
  local extra=(--ratio_round_out="$(roundFile "$r" "$exe")")
  ((r == 1)) || extra+=(--ratio_quiet --ratio_peers_only)
  taskset -c "$(IFS=,; echo "${cpus[*]}")" "$exe" "${args[@]}" "${extra[@]}" >"$results/logs/$name.$r.txt" 2>&1 &
  coresOf[$!]="${cpus[*]}"
  taskOf[$!]="$1"
  startOf[$!]=$SECONDS
}

# In order, each task as soon as its cores are free; a task that needs fewer cores than are
# free may go ahead of one that needs more.
pending=("${tasks[@]}")
while ((${#pending[@]} > 0)); do
  left=()
  for task in "${pending[@]}"; do
    read -r r exe <<<"$task"
    if ((${needOf[$exe]} <= ${#freeCores[@]})); then startTask "$task"; else left+=("$task"); fi
  done
  pending=("${left[@]}")
  ((${#pending[@]} == 0)) || finishOne
done
while ((${#coresOf[@]} > 0)); do finishOne; done
rm -rf "$results/fixtures"

if ((${#oneThread[@]} > 0)); then
  echo "benchmarks took $((SECONDS - start)) s (each round on $width cores of its own, one for those on one thread; $cores cores)"
else
  echo "benchmarks took $((SECONDS - start)) s ($jobs rounds at a time, $width cores each, on $cores cores)"
fi
exit $failed
