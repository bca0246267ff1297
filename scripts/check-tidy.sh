#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over every translation unit of core/ and app/ in a
# configured and built build tree (arg 1; the app's moc headers must exist).
# Any finding fails the run; the full log is left in the build tree.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)

# Every .cpp under core/ and app/ that the build compiles, the program's entry
# point included; the generated sources (moc, QML registrations, resources)
# live in the build tree and are not ours to tidy. run-clang-tidy takes its
# arguments as patterns, hence each path escaped and anchored.
mapfile -t units < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, re, sys
root = sys.argv[2]
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] in ("core", "app") and path not in seen:
        seen.add(path)
        print("^" + re.escape(path) + "$")
PY
)
[ ${#units[@]} -gt 0 ] || { echo "no core/ or app/ sources in $build/compile_commands.json" >&2; exit 1; }

# Headers count only when they are ours: the build tree's generated headers
# also sit under .../app/.
log=$build/clang-tidy.log
if ! run-clang-tidy -quiet -p "$build" -j "$(nproc)" -header-filter="^$root/(core|app)/" "${units[@]}" >"$log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E "(warning|error):" -A3 | head -200
  echo "clang-tidy found problems (full log: $log)" >&2
  exit 1
fi
echo "clang-tidy: nothing found in ${#units[@]} files"
