#!/usr/bin/env bash
# Store operations and the three-way merge, against the JS peers of
# ../shared/peers on the same files in one run: the step alone (each program
# prints its own phase times) and the whole process (wall time, peak memory).
#
#   bench/run_ops_peers.sh PEERS_DIR [BUILD_DIR] [RUNS] [DATA_200K]
#
# PEERS_DIR is a writable copy of ../shared/peers where `npm ci` has run and
# gen/gen.py has written data/ (--sizes 50000). BUILD_DIR holds a Release build
# with bench_store_ops and lumaro-tool (default build-release). DATA_200K, when
# given, is a folder written by gen.py --sizes 200000 --ops-size 200000: our
# figures there are compared with the 50k ones (the scaling target is at most
# 4.5× for four times the store). Runs alternate between the programs; the
# tables show medians.
set -euo pipefail

peers=$(cd "${1:?usage: run_ops_peers.sh PEERS_DIR [BUILD_DIR] [RUNS] [DATA_200K]}" && pwd)
build=${2:-build-release}
runs=${3:-7}
data200=${4:-}
data=$peers/data
bench=$build/bench/bench_store_ops
tool=$build/tools/lumaro-tool
for f in "$data/snapshot-50k.json" "$data/ops-delete-50k.json" "$data/ops-delete-50k-shuffled.json" \
  "$data/ops-patch-5k.json" "$data/merge-50k-local.json" "$data/merge-50k-fresh.json" "$bench" "$tool" \
  "$peers/js_ops.js" "$peers/js_merge.js"; do
  [[ -e $f ]] || { echo "missing $f (see the usage above)" >&2; exit 2; }
done
if [[ -n $data200 ]]; then
  for f in snapshot-200k.json ops-delete-200k.json ops-delete-200k-shuffled.json ops-patch-5k.json \
    merge-200k-local.json merge-200k-fresh.json; do
    [[ -e $data200/$f ]] || { echo "missing $data200/$f" >&2; exit 2; }
  done
fi
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# One timed run: wall ms, peak KiB, the step's ms and the system time within
# the step (from the program's JSON line, if it prints one).
measure() {
  local name=$1 step=$2
  shift 2
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%e %M' -o "$results/time" "$@" >"$results/out" 2>/dev/null
  end=$(date +%s%N)
  local ms=-1 sys=-1
  [[ -n $step ]] && ms=$(grep -o "\"$step\":[0-9.]*" "$results/out" | head -n 1 | cut -d: -f2)
  sys=$({ grep -o '"stepSysMs":[0-9.]*' "$results/out" || true; } | head -n 1 | cut -d: -f2)
  echo "$(((end - start) / 1000000)) $(tail -n 1 "$results/time" | cut -d' ' -f2) ${ms:--1} ${sys:--1}" >>"$results/$name"
  [[ $name == *-tool ]] || grep -o '"check":{[^}]*}' "$results/out" | sed 's/"indexed":true,//' >"$results/$name.check"
}

# One work at one store size: ours (in process, as the peers), ours through
# lumaro-tool (with its output), the peer.
work() {
  local d=$1 k=$2 js=$3 name=$4
  if [[ $name == merge ]]; then
    local three=("$d/snapshot-$k.json" "$d/merge-$k-local.json" "$d/merge-$k-fresh.json")
    measure "$k-merge-lumaro" merge "$bench" merge "${three[@]}"
    measure "$k-merge-tool" "" "$tool" merge "${three[@]}"
    [[ $js == yes ]] && measure "$k-merge-js" merge node "$peers/js_merge.js" "${three[@]}"
    return 0
  fi
  local batch=ops-patch-5k.json
  [[ $name == delete ]] && batch=ops-delete-$k.json
  [[ $name == delete-shuffled ]] && batch=ops-delete-$k-shuffled.json
  local two=("$d/snapshot-$k.json" "$d/$batch")
  measure "$k-$name-lumaro" apply "$bench" apply "${two[@]}"
  measure "$k-$name-tool" "" "$tool" ops apply "${two[@]}"
  [[ $js == yes ]] && measure "$k-$name-js" apply node "$peers/js_ops.js" "${two[@]}" --indexed
  return 0
}

# The works run in an order that turns by one each round. After a pause, or
# after a larger process (the peers' merge), the next large process pays for
# fresh memory from the host: 0.3-0.5 s of system time for a 200k store instead
# of 0.06 s right after another run. A fixed order charged that to the same
# work every round.
works=(delete delete-shuffled patch merge)
round() {
  local d=$1 k=$2 js=$3 turn=$4
  for ((w = 0; w < ${#works[@]}; w++)); do work "$d" "$k" "$js" "${works[$(((w + turn) % ${#works[@]}))]}"; done
}

all_rounds() {
  round "$data" 50k yes "$1"
  [[ -z $data200 ]] || round "$data200" 200k no "$1"
}

all_rounds 0  # warm the page cache; not counted
rm -f "$results"/*-*
for ((i = 1; i <= runs; i++)); do all_rounds "$i"; done

# The same results as the peers: products, bound labels, queue, re-applied ids.
for work in delete delete-shuffled patch merge; do
  if ! cmp -s "$results/50k-$work-lumaro.check" "$results/50k-$work-js.check"; then
    echo "check differs for $work: $(cat "$results/50k-$work-lumaro.check") vs $(cat "$results/50k-$work-js.check")" >&2
    exit 1
  fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { cut -d' ' -f"$2" "$results/$1" | median; }
wall() { col "$1" 1; }
mib() { col "$1" 2 | awk '{ printf "%.0f", $1 / 1024 }'; }
step() { col "$1" 3; }
stepSys() { col "$1" 4; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

echo "store operations and merge, median of $runs alternating runs ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
echo
echo "| work (50k products) | step ms: lumaro / js | step ratio | whole s: lumaro / js | whole ratio | peak MiB: lumaro / js | lumaro-tool s, MiB (with output) |"
echo "|---|---|---|---|---|---|---|"
for work in delete delete-shuffled patch merge; do
  l=50k-$work-lumaro j=50k-$work-js t=50k-$work-tool
  printf '| %s | %.0f / %.0f | %s× | %.3f / %.3f | %s× | %s / %s | %.3f, %s |\n' "$work" "$(step $l)" "$(step $j)" \
    "$(ratio "$(step $j)" "$(step $l)")" "$(awk -v v="$(wall $l)" 'BEGIN{print v/1000}')" \
    "$(awk -v v="$(wall $j)" 'BEGIN{print v/1000}')" "$(ratio "$(wall $j)" "$(wall $l)")" "$(mib $l)" "$(mib $j)" \
    "$(awk -v v="$(wall $t)" 'BEGIN{print v/1000}')" "$(mib $t)"
done

verdict() {
  if awk -v r="$2" -v t="$3" -v op="$4" 'BEGIN { exit !(op == "min" ? r >= t : r <= t) }'; then echo "met: $1 ($2×)";
  else echo "MISSED: $1 ($2×)"; fi
}
echo
for work in delete delete-shuffled patch merge; do
  verdict "$work step at least 5× faster than the JS peer" "$(ratio "$(step 50k-$work-js)" "$(step 50k-$work-lumaro)")" 5 min
  verdict "$work whole process at least 3× faster than the JS peer" "$(ratio "$(wall 50k-$work-js)" "$(wall 50k-$work-lumaro)")" 3 min
done

if [[ -n $data200 ]]; then
  echo
  echo "| work | step ms 50k / 200k | step growth | step system ms 50k / 200k | whole s 50k / 200k | whole growth | peak MiB 50k / 200k |"
  echo "|---|---|---|---|---|---|---|"
  for work in delete delete-shuffled patch merge; do
    a=50k-$work-lumaro b=200k-$work-lumaro
    printf '| %s | %.0f / %.0f | %s× | %.1f / %.1f | %.3f / %.3f | %s× | %s / %s |\n' "$work" "$(step $a)" "$(step $b)" \
      "$(ratio "$(step $b)" "$(step $a)")" "$(stepSys $a)" "$(stepSys $b)" "$(awk -v v="$(wall $a)" 'BEGIN{print v/1000}')" \
      "$(awk -v v="$(wall $b)" 'BEGIN{print v/1000}')" "$(ratio "$(wall $b)" "$(wall $a)")" "$(mib $a)" "$(mib $b)"
  done
  echo
  # The 5k patch batch is the same size at both store sizes, so only the store grows.
  for work in delete delete-shuffled patch merge; do
    verdict "$work step at 200k at most 4.5× the 50k figure" "$(ratio "$(step 200k-$work-lumaro)" "$(step 50k-$work-lumaro)")" 4.5 max
    verdict "$work whole process at 200k at most 4.5× the 50k figure" "$(ratio "$(wall 200k-$work-lumaro)" "$(wall 50k-$work-lumaro)")" 4.5 max
  done

  # The same steps repeated in one process, as in the desktop program, where
  # a step reuses memory the last one freed: the step's own growth, without
  # the host's supply of fresh memory. For reading; no verdict.
  warm() {
    LUMARO_BENCH_DATA=$1 LUMARO_BENCH_SIZE=$2 "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_color=false 2>/dev/null | awk '$1 ~ /_median$/ {
        name = $1; sub(/^BM_/, "", name); sub(/_median$/, "", name)
        print name, ($3 == "us" ? $2 / 1000 : $3 == "s" ? $2 * 1000 : $2) }'
  }
  warm "$data" 50k >"$results/warm-50k"
  warm "$data200" 200k >"$results/warm-200k"
  echo
  echo "| in one process, medians of 5 | step ms 50k / 200k | growth |"
  echo "|---|---|---|"
  while read -r name ms; do
    big=$(awk -v n="$name" '$1 == n { print $2 }' "$results/warm-200k")
    printf '| %s | %.1f / %.1f | %s× |\n' "$name" "$ms" "$big" "$(ratio "$big" "$ms")"
  done <"$results/warm-50k"
fi
echo
echo "lumaro = bench_store_ops apply|merge (read, parse, step; no output, as the peers);"
echo "lumaro-tool = ops apply / merge writing the resulting snapshot to stdout."
