#!/usr/bin/env bash
# Fails when a file includes what the table in tools/layout-rules.txt forbids it, when a file
# includes another library's private header, or when a file outside the editor writes the
# editor state that the table reserves, or when a source file lies loose in a folder the table
# holds to subfolders. Each violation names the file, the include (or the line) and the rule.
# ARDEL_CHECK_ROOT checks another checkout (the checker's own test).
set -euo pipefail
root="${ARDEL_CHECK_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
rules="$root/tools/layout-rules.txt"
sources=(-- '*.cpp' '*.h' '*.c')

members="$(sed -n 's/.*| *writes: *//p' "$rules" | tr -s ' \n' '|' | sed 's/^|//; s/|$//')"
{
  # The table, then every include, then the lines that name a member a rule reserves.
  grep -v -e '^\s*#' -e '^\s*$' "$rules" | sed 's/^/RULE\t/'
  git grep --untracked -n -E '^\s*#\s*include "[^"]+"' "${sources[@]}" | sed 's/^/INCLUDE\t/' || true
  git ls-files --cached --others --exclude-standard "${sources[@]}" | sed 's/^/FILE\t/'
  if [[ -n "$members" ]]; then
    git grep --untracked -n -E "(\.|->)($members)\b" "${sources[@]}" | sed 's/^/LINE\t/' || true
  fi
} | awk -F '\t' '
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
function words(s, out,   n) { n = split(trim(s), out, /[ \t]+/); if (n == 1 && out[1] == "-") n = 0; return n }
# The folder a path stands for: tests/, bench/ and fuzz/ mirror the tree.
function mirrored(p) { sub(/^(tests|bench|fuzz)\//, "", p); return p }
function under(p, folder) { return p == folder || index(p, folder "/") == 1 }
# The library of a path: effects, or the first two components below framework/ or app/.
function library(p,   parts) {
  p = mirrored(p)
  if (under(p, "effects")) return "effects"
  if (p !~ /^(framework|app)\//) return ""
  split(p, parts, "/")
  return parts[1] "/" parts[2]
}
function holds(r, p,   i, n, list, ex) {
  n = words(from[r], list)
  for (i = 1; i <= n; ++i) if (under(p, list[i])) break
  if (i > n) return 0
  held = list[i]
  n = words(except[r], ex)
  for (i = 1; i <= n; ++i) if (under(p, ex[i])) return 0
  return 1
}
function report(file, what, rule) { printf "check-layout: %s %s: %s\n", file, what, rule > "/dev/stderr"; bad = 1 }
$1 == "RULE" {
  split($2, f, "|")
  ++count; name[count] = trim(f[1]); from[count] = f[2]; except[count] = f[3]; what = trim(f[4])
  if (what ~ /^writes:/) { sub(/^writes:/, "", what); writes[count] = trim(what) }
  else if (what ~ /^files:/) grouped[count] = 1
  else forbid[count] = what
  next
}
$1 == "INCLUDE" {
  line = $2
  file = line; sub(/:.*/, "", file)
  header = line; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
  includes[file, header] = 1
  if (header ~ /(^|\/)internal\// && library(file) != library(header))
    report(file, "includes the private header " header, "private headers are their own library'"'"'s (internal/)")
  p = mirrored(file)
  for (r = 1; r <= count; ++r) {
    if (!(r in forbid) || !holds(r, p)) continue
    n = words(forbid[r], list)
    for (i = 1; i <= n; ++i)
      if (under(header, list[i])) {
        report(file, "includes " header, "rule \"" name[r] "\": " held " may not include " list[i])
        break
      }
  }
  next
}
$1 == "FILE" {
  # The folder itself, not its mirrors: shared test helpers stand on top of those.
  folder = $2; sub(/\/[^\/]*$/, "", folder)
  for (r = 1; r <= count; ++r) {
    if (!(r in grouped)) continue
    n = words(from[r], list)
    for (i = 1; i <= n; ++i)
      if (folder == list[i]) report($2, "lies loose in " folder, "rule \"" name[r] "\": subfolders by concern")
  }
  next
}
$1 == "LINE" { lines[++lineCount] = $2; next }
END {
  # The files that include the Editor, directly or through other headers.
  reach["app/editor/Editor.h"] = 1
  for (changed = 1; changed;) {
    changed = 0
    for (edge in includes) {
      split(edge, ends, SUBSEP)
      if ((ends[2] in reach) && !(ends[1] in reach)) { reach[ends[1]] = 1; changed = 1 }
    }
  }
  for (k = 1; k <= lineCount; ++k) {
    line = lines[k]
    file = line; sub(/:.*/, "", file)
    if (!(file in reach)) continue
    rest = line; sub(/^[^:]*:/, "", rest); number = rest; sub(/:.*/, "", number); sub(/^[^:]*:/, "", rest)
    p = mirrored(file)
    for (r = 1; r <= count; ++r) {
      if (!(r in writes) || !holds(r, p)) continue
      n = words(writes[r], list)
      for (i = 1; i <= n; ++i) {
        pattern = "(\\.|->)" list[i] "[ \t]*(=[^=]|\\.(clear|insert|erase|push_back|push_front|pop_back|pop_front|emplace|emplace_back|emplace_front|swap|assign|reset)[ \t]*\\()"
        if (rest ~ pattern) {
          report(file ":" number, "writes " list[i], "rule \"" name[r] "\": only " trim(except[r]) " writes it")
          break
        }
      }
    }
  }
  exit bad
}
'
