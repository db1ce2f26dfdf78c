#!/usr/bin/env bash
# Sets everything up, builds the release tree and runs the main job: for now the quick pass
# of every benchmark, each printing its ratios against the reference libraries.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" release
"$root/tools/bench.sh" --quick
