#!/usr/bin/env bash
# Fails when a tracked file, or a file's name, speaks of the design documents the code was written
# from: their name, its short form used as prose, a section number after their word for a section,
# or one of their file names (the patterns below). The code explains itself in its own words; those
# references would only send a reader to papers this tree does not hold.
# ARDEL_CHECK_ROOT checks another checkout (the checker's own test).
set -euo pipefail
root="${ARDEL_CHECK_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
words='\bspecifications?\b'
words+="|\\b(the|a|per|our|this|its|in|by|to|of)\\s+specs?\\b|\\bspecs?'s\\b"
words+='|\bspecs?\s+(says?|asks?|requires?|wants?|states?)\b'
words+='|\bParts?\s+[0-9]+\.[0-9]{3}\b|\bpiece-[0-9]{2}\b'
# This checker and its test name the words they refuse.
exclude=(':!tools/check-words.sh' ':!tests/tools/checkers_test.py')
bad=0
if git grep --untracked -I -n -i -P "$words" -- . "${exclude[@]}" >&2; then bad=1; fi
if git ls-files --cached --others --exclude-standard | grep -E '(^|[^A-Za-z])[Ss]pec(s|ifications?)?([^a-z]|$)|[Pp]iece-[0-9]{2}' >&2; then
  bad=1
fi
if ((bad)); then
  echo "check-words: the lines or file names above refer to design documents; say it in the code's own words" >&2
  exit 1
fi
