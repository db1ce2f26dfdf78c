#!/usr/bin/env bash
# Configures and builds one of the project's build trees under build/:
#   release  optimised, with benchmarks (the main job)
#   test     Debug with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors
#   tsan     RelWithDebInfo with ThreadSanitizer, for the threading tests
#   reltest  Release with the tests, as a packager builds it (no benchmarks): what only an
#            optimised build with NDEBUG shows
#   fuzz     clang with libFuzzer, the fuzz targets only
#   fuzzcheck  the same targets unoptimised and without debug information: CI's check that the
#            fuzz tree compiles and links with clang, in a fraction of the fuzz tree's time
# Further arguments are passed to ninja (targets, -j N).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"
shift || true
dir="${ARDEL_BUILD_DIR:-$root/build/$kind}"
case "$kind" in
  release) opts=(-DCMAKE_BUILD_TYPE=Release -DARDEL_TESTS=OFF) ;;
  # The sanitizer trees keep line tables only (-g1): enough for their reports' file:line frames,
  # and it keeps the test tree a few gigabytes rather than 17, which CI's disk holds.
  test)    opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
                 -DARDEL_SANITIZE=ON -DARDEL_WERROR=ON) ;;
  tsan)    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
                 -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DARDEL_TSAN=ON -DARDEL_BENCH=OFF) ;;
  reltest) opts=(-DCMAKE_BUILD_TYPE=Release -DARDEL_BENCH=OFF) ;;
  fuzz)    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DARDEL_FUZZ=ON
                 -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  fuzzcheck) opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g0 -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DARDEL_FUZZ=ON
                 -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  *) echo "usage: $0 release|test|reltest|tsan|fuzz|fuzzcheck [ninja args]" >&2; exit 2 ;;
esac
# The options a tree was configured with are kept beside it; when they change (this script was
# edited), the tree is configured afresh, so that an option no longer given leaves no trace.
stamp="$dir/ardel-options.txt"
wanted="$(printf '%s\n' "${opts[@]}")"
if [[ ! -f "$dir/build.ninja" || ! -f "$stamp" || "$(cat "$stamp")" != "$wanted" ]]; then
  cmake --fresh -S "$root" -B "$dir" -G Ninja "${opts[@]}" >/dev/null
  printf '%s\n' "$wanted" >"$stamp"
fi
cmake --build "$dir" -- "$@"
