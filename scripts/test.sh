#!/usr/bin/env bash
# Installs what is missing, builds (Release), runs clang-tidy over core/ and
# app/ and runs every test. The last lines are ctest's summary; the exit
# status is non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/ensure-packages.sh"

# The core must build and pass its tests with no Qt anywhere on the path.
cmake -S "$root" -B "$root/build/core-only" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLUMARO_WITH_APP=OFF -DLUMARO_BUILD_BENCHMARKS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=TRUE \
  -Wno-dev --log-level=WARNING
cmake --build "$root/build/core-only"
(cd "$root/build/core-only" && ctest --output-on-failure -j2 >ctest.log) \
  || { cat "$root/build/core-only/ctest.log"; echo "tests failed in the build without Qt" >&2; exit 1; }

# Everything, with the GUI tests under Xvfb (Mesa llvmpipe).
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -Wno-dev --log-level=WARNING
cmake --build "$root/build/release"
"$root/scripts/check-qml.sh" "$root/build/release"
"$root/scripts/check-tidy.sh" "$root/build/release"
cd "$root/build/release"
exec xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j2
