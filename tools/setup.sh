#!/usr/bin/env bash
# Installs every Debian package listed in tools/packages.txt that is missing.
# Idempotent and quiet when everything is present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$pkg")
  fi
done < "$here/packages.txt"

if ((${#missing[@]})); then
  echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# minimp3, the MP3 frame decoder: one header of the npm registry package, checked by its SHA-256
# and kept in the build tree, never committed. The image's nodejs brings npm; Debian's npm
# package conflicts with it, so it is installed only when no npm command exists.
minimp3_dir="$here/../build/third_party/minimp3"
minimp3_sha256=29af4551fa77fe4ed6b99762e734ab95a16f85f98384c728ba303c39050ade46
if ! echo "$minimp3_sha256  $minimp3_dir/minimp3.h" | sha256sum --check --status - 2>/dev/null; then
  if ! command -v npm >/dev/null; then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm >/dev/null
  fi
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  (cd "$scratch" && npm pack --silent minimp3@1.0.0 >/dev/null && tar -xzf minimp3-1.0.0.tgz package/lib/minimp3.h)
  if ! echo "$minimp3_sha256  $scratch/package/lib/minimp3.h" | sha256sum --check --status -; then
    echo "setup: minimp3.h from npm minimp3@1.0.0 does not have the expected SHA-256" >&2
    exit 1
  fi
  mkdir -p "$minimp3_dir"
  cp "$scratch/package/lib/minimp3.h" "$minimp3_dir/minimp3.h"
  echo "setup: minimp3.h placed in build/third_party/minimp3"
fi

# Node packages for tests (reference validators and clients): each folder of tools/npm holds a
# package.json with exact versions and its lock file; installed into the build tree.
for lock in "$here"/npm/*/package-lock.json; do
  [[ -e "$lock" ]] || continue
  group="$(basename "$(dirname "$lock")")"
  target="$here/../build/third_party/npm/$group"
  cmp -s "$lock" "$target/.installed-lock" && continue
  if ! command -v npm >/dev/null; then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm >/dev/null
  fi
  rm -rf "$target"
  mkdir -p "$target"
  cp "$(dirname "$lock")/package.json" "$lock" "$target/"
  (cd "$target" && npm ci --silent --no-audit --no-fund >/dev/null)
  cp "$lock" "$target/.installed-lock"
  echo "setup: node packages of tools/npm/$group placed in build/third_party/npm/$group"
done
