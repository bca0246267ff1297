#!/usr/bin/env bash
# The product list's rows against their JavaScript peer (peers/js_product_list.js)
# on the same store in one run: the row texts prepared once (name, brand, EAN,
# internal code, label code, department, case-folded), then the match step:
# six filters (a common word, a rare EAN fragment, a department, an accented
# word, a word no product has, the Ultimi cambi mode with no search), each
# program's median of 7 passes. Each program prints its own step times; the
# script also times the whole process (wall time, peak memory). Runs
# alternate between the two programs; the tables show medians.
#
#   bench/run_list_peers.sh PEERS_DIR [BUILD_DIR] [RUNS] [SIZE]
#
# PEERS_DIR is a writable copy of ../shared/peers where gen/gen.py has written
# data/snapshot-SIZE.json (default 100k: --sizes 100000). BUILD_DIR holds a
# Release build with bench_product_list (default build/release). Both sides
# read local dates in Europe/Rome.
set -euo pipefail

peers=$(cd "${1:?usage: run_list_peers.sh PEERS_DIR [BUILD_DIR] [RUNS] [SIZE]}" && pwd)
build=${2:-build/release}
runs=${3:-7}
size=${4:-100k}
here=$(cd "$(dirname "$0")" && pwd)
bench=$build/bench/bench_product_list
peer=$here/peers/js_product_list.js
data=$peers/data/snapshot-$size.json
for f in "$data" "$peers/js/store.js" "$bench" "$peer"; do
  [[ -e $f ]] || { echo "missing $f (see the usage above)" >&2; exit 2; }
done
export TZ=Europe/Rome
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
steps=(texts match firstMatch textsCpu matchCpu)
queries=(common ean reparto accented nonsense ultimi)

# One timed run: wall ms, peak KiB, each step's ms, then each filter's ms.
measure() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%e %M' -o "$results/time" "$@" >"$results/out" 2>/dev/null
  end=$(date +%s%N)
  local line="$(((end - start) / 1000000)) $(tail -n 1 "$results/time" | cut -d' ' -f2)"
  for s in "${steps[@]}"; do line+=" $(grep -o "\"$s\":[0-9.]*" "$results/out" | head -n 1 | cut -d: -f2)"; done
  local perQuery
  perQuery=$(grep -o '"queryMs":{[^}]*}' "$results/out")
  for q in "${queries[@]}"; do line+=" $(grep -o "\"$q\":[0-9.]*" <<<"$perQuery" | cut -d: -f2)"; done
  echo "$line" >>"$results/$name"
  grep -o '"check":{[^}]*}' "$results/out" >"$results/$name.check"
}

round() {
  if (($1 % 2)); then
    measure js node "$peer" "$peers" "$data"
    measure lumaro "$bench" run "$data"
  else
    measure lumaro "$bench" run "$data"
    measure js node "$peer" "$peers" "$data"
  fi
}

round 0  # warm the page cache; not counted
rm -f "$results/lumaro" "$results/js"
for ((r = 1; r <= runs; r++)); do round "$r"; done

# Both sides must return the same rows for every filter.
if ! cmp -s "$results/lumaro.check" "$results/js.check"; then
  echo "check differs: $(cat "$results/lumaro.check") vs $(cat "$results/js.check")" >&2
  exit 1
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { cut -d' ' -f"$2" "$results/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
row() { # label column
  local a b
  a=$(col lumaro "$2")
  b=$(col js "$2")
  printf '| %s | %.2f | %.2f | %s× |\n' "$1" "$a" "$b" "$(ratio "$b" "$a")"
}

echo "product list, $size products, median of $runs alternating runs ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
echo "rows per filter (count/hash of ids, the same on both sides): $(cat "$results/lumaro.check")"
echo
echo "| ms | lumaro | js | ratio |"
echo "|---|---|---|---|"
for i in "${!steps[@]}"; do row "${steps[$i]} step" $((i + 3)); done
for i in "${!queries[@]}"; do row "  filter ${queries[$i]}" $((i + 3 + ${#steps[@]})); done
printf '| whole process s | %.3f | %.3f | %s× |\n' "$(awk -v v="$(col lumaro 1)" 'BEGIN{print v/1000}')" \
  "$(awk -v v="$(col js 1)" 'BEGIN{print v/1000}')" "$(ratio "$(col js 1)" "$(col lumaro 1)")"
printf '| peak MiB | %.0f | %.0f | |\n' "$(awk -v v="$(col lumaro 2)" 'BEGIN{print v/1024}')" \
  "$(awk -v v="$(col js 2)" 'BEGIN{print v/1024}')"

echo
verdict() { # what column
  local r
  r=$(ratio "$(col js "$2")" "$(col lumaro "$2")")
  if awk -v r="$r" 'BEGIN { exit !(r >= 10) }'; then echo "met: $1 at least 10× the peer's (${r}×)"; else
    echo "MISSED: $1 at least 10× the peer's (${r}×)"; fi
}
verdict "match step, wall time," 4
verdict "match step, processor time," 7
echo
echo "lumaro = bench_product_list run (read, parse and migrate, texts, 7 passes of the filters);" \
  "js = node $(basename "$peer") (read and JSON.parse, texts, 7 passes). match = the median pass of the six filters," \
  "firstMatch = the first pass (cold caches; the peer's compiler not yet warm);" \
  "textsCpu, matchCpu = the same steps in processor time of the whole process (node's includes its collector's" \
  "and compiler's threads): on a loaded machine a 2 ms step that loses one time slice reads 10× longer in wall time."
