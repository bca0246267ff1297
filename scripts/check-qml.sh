#!/usr/bin/env bash
# qmllint over every QML module of a configured build tree (arg 1); any
# finding fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
cmake --build "$build" --target all_qmllint
echo "qmllint: nothing found"
