#!/usr/bin/env bash
# Each program given runs on mimalloc with 2 MiB pages: mimalloc, asked to be
# verbose, lists its options at start-up. A program that lost the library or
# its pre-initialiser (say, moved into an archive) prints no such line.
#   large_pages_test.sh PROGRAM [ARGUMENT...] [-- PROGRAM [ARGUMENT...]]...
set -uo pipefail
failures=0
check() {
  local output
  output=$(MIMALLOC_VERBOSE=1 QT_QPA_PLATFORM=offscreen timeout 20 "$@" 2>&1 >/dev/null)
  if grep -qx "mimalloc: option 'large_os_pages': 1" <<<"$output"; then
    echo "ok: $1"
  else
    echo "FAILED: $1 does not run on mimalloc with large pages; its start-up said:" >&2
    head -n 5 <<<"$output" >&2
    failures=$((failures + 1))
  fi
}
command=()
for word in "$@" --; do
  if [[ $word == -- ]]; then
    ((${#command[@]})) && check "${command[@]}"
    command=()
  else
    command+=("$word")
  fi
done
exit $((failures > 0))
