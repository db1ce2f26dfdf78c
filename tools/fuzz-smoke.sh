#!/usr/bin/env bash
# A short, repeatable libFuzzer pass over every fuzz target: a fixed seed and a fixed number
# of runs (cut short by a time cap on a slow machine), starting from the kept inputs in
# tests/data/fuzz/<target>/. Run it before landing a parser change; tools/fuzz.sh is for long runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${FUZZ_SMOKE_RUNS:-4000}"
seconds="${FUZZ_SMOKE_SECONDS:-15}"
export ARDEL_BUILD_DIR="${ARDEL_BUILD_DIR:-$root/build/fuzz}"
"$root/tools/build.sh" fuzz >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
count=0
while IFS= read -r -d '' exe; do
  name="$(basename "$exe")"; name="${name#fuzz_}"
  mkdir -p "$work/$name"
  seeds=()
  [[ -d "$root/tests/data/fuzz/$name" ]] && seeds+=("$root/tests/data/fuzz/$name")
  count=$((count + 1))
  if "$exe" -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
       -malloc_limit_mb=2048 -artifact_prefix="$work/$name-" "$work/$name" "${seeds[@]}" \
       > "$work/$name.log" 2>&1; then
    echo "fuzz smoke: $name ok ($(grep -Eo '^Done [0-9]+ runs' "$work/$name.log" || echo 'done'))"
  else
    failed=1
    echo "fuzz smoke: $name FAILED"
    tail -n 40 "$work/$name.log"
    for crash in "$work/$name"-*; do
      [[ -f "$crash" ]] && { echo "input (base64):"; base64 "$crash" | head -c 4000; echo; }
    done
  fi
done < <(find "$ARDEL_BUILD_DIR/fuzz" -type f -name 'fuzz_*' -perm -u+x -print0 | sort -z)
echo "fuzz smoke: $count targets"
exit $failed
