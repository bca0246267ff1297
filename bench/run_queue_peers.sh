#!/usr/bin/env bash
# The price queue's rules against their JavaScript peer (peers/js_price_queue.js)
# on the same stores in one run: +10 % on every product, "Invia alla coda" of
# the resulting set (plan and local application of the batch), the Ultimi
# cambi count and departments. Each program prints its own step times; the
# script also times the whole process (wall time, peak memory). Runs
# alternate between the two programs, and the order of the sizes turns each
# round; the tables show medians.
#
#   bench/run_queue_peers.sh PEERS_DIR [BUILD_DIR] [RUNS]
#
# PEERS_DIR is a writable copy of ../shared/peers where gen/gen.py has written
# data/snapshot-50k.json and data/snapshot-200k.json (--sizes 50000,200000).
# BUILD_DIR holds a Release build with bench_price_queue (default build-release).
# Both sides read local dates in Europe/Rome.
set -euo pipefail

peers=$(cd "${1:?usage: run_queue_peers.sh PEERS_DIR [BUILD_DIR] [RUNS]}" && pwd)
build=${2:-build-release}
runs=${3:-7}
here=$(cd "$(dirname "$0")" && pwd)
bench=$build/bench/bench_price_queue
peer=$here/peers/js_price_queue.js
sizes=(50k 200k)
for f in "$peers/data/snapshot-50k.json" "$peers/data/snapshot-200k.json" "$peers/js/store.js" "$bench" "$peer"; do
  [[ -e $f ]] || { echo "missing $f (see the usage above)" >&2; exit 2; }
done
export TZ=Europe/Rome
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
steps=(percent send ultimi)

# One timed run: wall ms, peak KiB, then each step's ms from the program's JSON line.
measure() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%e %M' -o "$results/time" "$@" >"$results/out" 2>/dev/null
  end=$(date +%s%N)
  local line="$(((end - start) / 1000000)) $(tail -n 1 "$results/time" | cut -d' ' -f2)"
  for s in "${steps[@]}"; do line+=" $(grep -o "\"$s\":[0-9.]*" "$results/out" | head -n 1 | cut -d: -f2)"; done
  echo "$line" >>"$results/$name"
  grep -o '"check":{[^}]*}' "$results/out" >"$results/$name.check"
}

round() {
  local turn=$1
  for ((i = 0; i < ${#sizes[@]}; i++)); do
    local k=${sizes[$(((i + turn) % ${#sizes[@]}))]}
    measure "$k-lumaro" "$bench" run "$peers/data/snapshot-$k.json"
    measure "$k-js" node "$peer" "$peers" "$peers/data/snapshot-$k.json"
  done
}

round 0  # warm the page cache; not counted
rm -f "$results"/*-*
for ((r = 1; r <= runs; r++)); do round "$r"; done

# Both sides must reach the same figures.
for k in "${sizes[@]}"; do
  if ! cmp -s "$results/$k-lumaro.check" "$results/$k-js.check"; then
    echo "check differs at $k: $(cat "$results/$k-lumaro.check") vs $(cat "$results/$k-js.check")" >&2
    exit 1
  fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { cut -d' ' -f"$2" "$results/$1" | median; }
stepCol() { # name step
  local i
  for i in "${!steps[@]}"; do [[ ${steps[$i]} == "$2" ]] && col "$1" $((i + 3)); done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
sec() { awk -v v="$1" 'BEGIN { printf "%.3f", v / 1000 }'; }
verdict() {
  if awk -v r="$2" -v t="$3" 'BEGIN { exit !(r >= t) }'; then echo "met: $1 ($2×)"; else echo "MISSED: $1 ($2×)"; fi
}

echo "price queue, median of $runs alternating runs ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
for k in "${sizes[@]}"; do
  echo
  echo "| $k products | lumaro | js | ratio |"
  echo "|---|---|---|---|"
  for s in "${steps[@]}"; do
    printf '| %s step ms | %.1f | %.1f | %s× |\n' "$s" "$(stepCol "$k-lumaro" "$s")" "$(stepCol "$k-js" "$s")" \
      "$(ratio "$(stepCol "$k-js" "$s")" "$(stepCol "$k-lumaro" "$s")")"
  done
  printf '| whole process s | %s | %s | %s× |\n' "$(sec "$(col "$k-lumaro" 1)")" "$(sec "$(col "$k-js" 1)")" \
    "$(ratio "$(col "$k-js" 1)" "$(col "$k-lumaro" 1)")"
  printf '| peak MiB | %.0f | %.0f | |\n' "$(awk -v v="$(col "$k-lumaro" 2)" 'BEGIN{print v/1024}')" \
    "$(awk -v v="$(col "$k-js" 2)" 'BEGIN{print v/1024}')"
done

echo
for k in "${sizes[@]}"; do
  for s in "${steps[@]}"; do
    verdict "$k $s step at least 5× the peer's speed" "$(ratio "$(stepCol "$k-js" "$s")" "$(stepCol "$k-lumaro" "$s")")" 5
  done
  verdict "$k whole process at least 3× the peer's speed" "$(ratio "$(col "$k-js" 1)" "$(col "$k-lumaro" 1)")" 3
done

echo
echo "| growth 50k → 200k | lumaro | js |"
echo "|---|---|---|"
for s in "${steps[@]}"; do
  printf '| %s step | %s× | %s× |\n' "$s" "$(ratio "$(stepCol 200k-lumaro "$s")" "$(stepCol 50k-lumaro "$s")")" \
    "$(ratio "$(stepCol 200k-js "$s")" "$(stepCol 50k-js "$s")")"
done
printf '| whole process | %s× | %s× |\n' "$(ratio "$(col 200k-lumaro 1)" "$(col 50k-lumaro 1)")" \
  "$(ratio "$(col 200k-js 1)" "$(col 50k-js 1)")"
echo
echo "lumaro = bench_price_queue run (read, parse and migrate, then the steps); js = node $(basename "$peer") (read and JSON.parse, then the steps)."
