#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one (or all) for a while:
#   tools/fuzz.sh [target] [seconds]     e.g. tools/fuzz.sh json 60
# Inputs that crash are written to build/fuzz/crashes/ (or $ARDEL_BUILD_DIR/crashes/); keep each under tests/data/fuzz/<target>/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:-all}"
seconds="${2:-30}"
"$root/tools/setup.sh"
dir="${ARDEL_BUILD_DIR:-$root/build/fuzz}"
"$root/tools/build.sh" fuzz
mkdir -p "$dir/crashes"
while IFS= read -r -d '' exe; do
  name="$(basename "$exe")"; name="${name#fuzz_}"
  [[ "$target" == all || "$target" == "$name" ]] || continue
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "$root/tests/data/fuzz/$name" ]] && seeds+=("$root/tests/data/fuzz/$name")
  echo "=== $name for ${seconds}s"
  "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$dir/crashes/$name-" "$corpus" "${seeds[@]}"
done < <(find "$dir/fuzz" -type f -name 'fuzz_*' -perm -u+x -print0 | sort -z)
