#!/usr/bin/env bash
# The test tree's suite on a busy machine: CTest runs it three times with twice as many jobs as
# there are cores while a CPU load of the same size (stress-ng) runs beside it, and each round's
# failures are printed. Then every test executable runs whole, once, in a shuffled order
# (--gtest_shuffle), each in a fresh working folder, so that a test whose outcome depends on the
# tests before it in the same process shows. A test that leaves anything in the checkout
# (git status) or in its working folder is reported too. Not part of CI: it would triple its
# time. Run it after `./tools/build.sh test`; the status is 0 only when everything passed.
#   ARDEL_STRESS_ROUNDS   rounds of CTest (3)
#   ARDEL_STRESS_JOBS     CTest jobs and load workers (twice the cores)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="${ARDEL_BUILD_DIR:-$root/build/test}"
rounds="${ARDEL_STRESS_ROUNDS:-3}"
jobs="${ARDEL_STRESS_JOBS:-$(($(nproc) * 2))}"
logs="$tree/stress"

if [[ ! -f "$tree/CTestTestfile.cmake" ]]; then
  echo "stress: no test tree at $tree (run ./tools/build.sh test first)" >&2
  exit 2
fi
if ! command -v stress-ng >/dev/null; then
  echo "stress: stress-ng is missing (tools/setup.sh installs it)" >&2
  exit 2
fi
rm -rf "$logs"
mkdir -p "$logs"

load_pid=""
scratch="$(mktemp -d)"
stop_load() {
  if [[ -n "$load_pid" ]]; then
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
    load_pid=""
  fi
}
trap 'stop_load; rm -rf "$scratch"' EXIT
start_load() {
  stress-ng --cpu "$jobs" --cpu-method all --quiet --timeout 0 &
  load_pid=$!
}

# What git reports of the checkout (build/ is ignored); compared before and after each run.
checkout_state() { git -C "$root" status --porcelain --untracked-files=all; }
before="$(checkout_state)"
failed=0
check_checkout() {
  local now
  now="$(checkout_state)"
  if [[ "$now" != "$before" ]]; then
    echo "  the run changed the checkout:"
    diff <(echo "$before") <(echo "$now") | sed -n 's/^> /    /p' || true
    failed=1
  fi
}

echo "stress: $rounds rounds of CTest with -j $jobs beside $jobs CPU load workers ($(nproc) cores)"
start_load
for ((round = 1; round <= rounds; round++)); do
  log="$logs/round-$round.log"
  started=$SECONDS
  status=0
  (cd "$tree" && ctest -j "$jobs" --timeout 1800 --output-on-failure >"$log" 2>&1) || status=$?
  summary="$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (ctest status $status)")"
  echo "round $round: $summary, $((SECONDS - started)) s"
  if ((status != 0)); then
    failed=1
    sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || echo "  see $log"
  fi
  check_checkout
done

# Each GoogleTest executable whole, in a shuffled order, in a working folder of its own, with
# the environment CTest gives its tests; several at a time, still beside the load.
(cd "$tree" && ctest --show-only=json-v1) >"$scratch/tests.json"
python3 - "$scratch/tests.json" >"$scratch/executables" <<'EOF'
import json, sys
seen = {}
for test in json.load(open(sys.argv[1]))["tests"]:
    command = test.get("command") or []
    if len(command) < 2 or not command[1].startswith("--gtest_filter="):
        continue
    env = []
    for p in test.get("properties", []):
        if p["name"] == "ENVIRONMENT":
            env = p["value"]
    seen.setdefault(command[0], env)
for exe, env in sorted(seen.items()):
    print("\t".join([exe] + env))
EOF
count=$(wc -l <"$scratch/executables")
echo "shuffled: $count executables, each run whole once"
run_whole() {
  local exe="$1" name work log status
  shift
  name="$(basename "$exe")"
  work="$(mktemp -d "$scratch/work-$name.XXXX")"
  log="$logs/whole-$name.log"
  status=0
  (cd "$work" && env "$@" timeout 3600 "$exe" --gtest_shuffle --gtest_color=no >"$log" 2>&1) || status=$?
  if ((status != 0)); then
    echo "$name: failed (status $status; shuffled with seed $(sed -n 's/.* with a seed of \([0-9]*\).*/\1/p' "$log"))"
    grep -oE '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sed 's/^\[  FAILED  \]/ /' | sort -u || echo "  see $log"
  fi
  if [[ -n "$(ls -A "$work")" ]]; then
    echo "$name: left files in its working folder: $(ls -A "$work" | head -5 | tr '\n' ' ')"
  fi
  return 0
}
# One line of the list: the executable and its environment, separated by tabs.
run_line() {
  local IFS=$'\t' args
  read -r -a args <<<"$1"
  run_whole "${args[@]}"
}
export -f run_whole run_line
export scratch logs
whole="$(xargs -d '\n' -P "$(nproc)" -n 1 bash -c 'run_line "$1"' _ <"$scratch/executables")"
if [[ -n "$whole" ]]; then
  echo "$whole"
  failed=1
else
  echo "shuffled: every executable passed and left its working folder empty"
fi
check_checkout
stop_load

if ((failed)); then
  echo "stress: FAILED (logs in $logs)"
  exit 1
fi
echo "stress: every round passed"
