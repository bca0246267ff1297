#!/usr/bin/env bash
# Frame times of the product list in the real program under Xvfb with a large
# store: lumaro-service --demo on a fresh data folder, its "Marelo Market
# Milano" replaced by a generated snapshot (PUT /api/stores/{id}), lumaro
# signed in as demo on that store's "Prodotti"; the list scrolled with the
# mouse wheel for 4 s, then a search typed one key every 0.4 s. The program
# logs each frame's swap time (LUMARO_FRAME_LOG); list_frames.py prints the
# scroll's frame intervals (p50, p95, max) and, per key, the time to its
# first frame and the longest frame interval before the next key.
#
#   bench/run_list_frames.sh SNAPSHOT [BUILD_DIR] [SEARCH]
#
# SNAPSHOT is a generated store, e.g. /tmp/peers/data/snapshot-100k.json
# (gen/gen.py --sizes 100000). BUILD_DIR holds a Release build with lumaro
# and lumaro-service (default build/release).
set -euo pipefail

snapshot=$(realpath "${1:?usage: run_list_frames.sh SNAPSHOT [BUILD_DIR] [SEARCH]}")
build=$(realpath "${2:-build/release}")
search=${3:-integrale}
here=$(cd "$(dirname "$0")" && pwd)
for f in "$snapshot" "$build/app/lumaro" "$build/server/lumaro-service"; do
  [[ -e $f ]] || { echo "missing $f (see the usage above)" >&2; exit 2; }
done
export A11Y_SCREEN=1920x1080x24 TZ=Europe/Rome
exec "$here/../tests/e2e/a11y/a11y-session.sh" /usr/bin/python3 "$here/list_frames.py" \
  "$build/app/lumaro" "$build/server/lumaro-service" "$snapshot" "$search"
