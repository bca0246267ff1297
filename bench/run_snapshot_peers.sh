#!/usr/bin/env bash
# Whole-process comparison of reading, migrating and writing a store snapshot:
# lumaro-tool against node (read + JSON.parse + JSON.stringify) and simdjson
# (cold DOM parse, the parsing limit). Runs alternate (A B C A B C …) so that
# the drift of a shared machine hits every program alike; prints medians of
# wall time and peak memory, and the ratios.
#
#   bench/run_snapshot_peers.sh LUMARO_TOOL PEERS_DIR [RUNS] [SIZES]
#
# PEERS_DIR is a writable copy of the peers folder with its data generated:
#   cp -r ../shared/peers /tmp/peers && cd /tmp/peers &&
#   /usr/bin/python3 gen/gen.py --out data --sizes 50000,200000
# simdjson_dom is built into PEERS_DIR/bin on first use (Debian libsimdjson-dev).
set -euo pipefail

tool=${1:?usage: $0 LUMARO_TOOL PEERS_DIR [RUNS] [SIZES]}
peers=${2:?usage: $0 LUMARO_TOOL PEERS_DIR [RUNS] [SIZES]}
runs=${3:-5}
sizes=${4:-50k 200k}

simdjson="$peers/bin/simdjson_dom"
if [[ ! -x $simdjson ]]; then
  mkdir -p "$peers/bin"
  g++ -O2 -std=c++17 "$peers/cpp/simdjson_dom.cpp" -lsimdjson -o "$simdjson"
fi

# One run: "seconds peak-KiB" of the whole process, output discarded.
stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
measure() {
  /usr/bin/time -f '%e %M' -o "$stats" "$@" > /dev/null 2> /dev/null
  tail -n 1 "$stats"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-6s %-10s %10s %10s %12s %12s\n' size program 'median s' 'peak MiB' 'time ratio' 'ours faster'
for size in $sizes; do
  file="$peers/data/snapshot-$size.json"
  [[ -f $file ]] || { echo "missing $file" >&2; exit 1; }
  "$tool" snapshot migrate "$file" > /dev/null  # warm the page cache
  declare -A times=() mems=()
  for ((i = 0; i < runs; i++)); do
    for program in lumaro node simdjson; do
      case $program in
        lumaro) result=$(measure "$tool" snapshot migrate "$file") ;;
        node) result=$(measure node "$peers/node_json_roundtrip.js" "$file") ;;
        simdjson) result=$(measure "$simdjson" "$file") ;;
      esac
      times[$program]+="${result% *} "
      mems[$program]+="${result#* } "
    done
  done
  declare -A medianTime=() medianMem=()
  for program in lumaro node simdjson; do
    medianTime[$program]=$(tr ' ' '\n' <<< "${times[$program]}" | grep . | median)
    medianMem[$program]=$(tr ' ' '\n' <<< "${mems[$program]}" | grep . | median)
  done
  for program in lumaro node simdjson; do
    ratio=$(awk -v a="${medianTime[lumaro]}" -v b="${medianTime[$program]}" 'BEGIN { printf "%.2f", a / b }')
    faster=$(awk -v a="${medianTime[lumaro]}" -v b="${medianTime[$program]}" 'BEGIN { printf "%.2fx", b / a }')
    mib=$(awk -v k="${medianMem[$program]}" 'BEGIN { printf "%.0f", k / 1024 }')
    printf '%-6s %-10s %10s %10s %12s %12s\n' "$size" "$program" "${medianTime[$program]}" "$mib" "$ratio" "$faster"
  done
  unset times mems medianTime medianMem
done
echo "time ratio = lumaro / program; targets: <= 0.50 against node, <= 2.00 against simdjson, lumaro peak below node's"
