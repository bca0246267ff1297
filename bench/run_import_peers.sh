#!/usr/bin/env bash
# Catalogue import, whole process, against the peers of ../shared/peers on the
# same files in one run: read + map of catalogue-100k.csv and .xlsx.
#
#   bench/run_import_peers.sh PEERS_DIR [BUILD_DIR] [RUNS]
#
# PEERS_DIR is a writable copy of ../shared/peers where `npm ci` has run and
# gen/gen.py has written data/ (see its README). BUILD_DIR holds a Release
# build with bench_import_file and lumaro-tool (default build-release). Runs
# alternate between the programs (A B C A B C …); the table shows the medians of
# wall time and peak resident memory, and each peer's time divided by ours.
set -euo pipefail

peers=$(cd "${1:?usage: run_import_peers.sh PEERS_DIR [BUILD_DIR] [RUNS]}" && pwd)
build=${2:-build-release}
runs=${3:-7}
data=$peers/data
bench=$build/bench/bench_import_file
tool=$build/tools/lumaro-tool
for f in "$data/catalogue-100k.csv" "$data/catalogue-100k.xlsx" "$bench" "$tool" "$peers/node_modules/papaparse"; do
  [[ -e $f ]] || { echo "missing $f (see the usage above)" >&2; exit 2; }
done
python=/usr/bin/python3
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# One timed run: seconds with millisecond precision and peak KiB, appended to results/NAME.
measure() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$results/peak" "$@" > /dev/null 2> /dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$results/peak")" >> "$results/$name"
}

# Each program once per round, in a fixed order, so that drift on a shared machine hits all alike.
round() {
  measure csv-lumaro "$bench" "$data/catalogue-100k.csv"
  measure csv-lumaro-tool "$tool" table map "$data/catalogue-100k.csv"
  measure csv-papaparse node "$peers/csv_papaparse.js" "$data/catalogue-100k.csv"
  measure csv-python $python "$peers/csv_python.py" "$data/catalogue-100k.csv"
  measure xlsx-lumaro "$bench" "$data/catalogue-100k.xlsx"
  measure xlsx-lumaro-tool "$tool" table map "$data/catalogue-100k.xlsx"
  measure xlsx-sheetjs node "$peers/xlsx_sheetjs.js" "$data/catalogue-100k.xlsx"
  measure xlsx-openpyxl $python "$peers/xlsx_openpyxl.py" "$data/catalogue-100k.xlsx"
}

# The same output check as the peers: every program must have read the whole file.
"$bench" "$data/catalogue-100k.csv" | grep -q '"rows":100001' || { echo "bench_import_file misread the CSV" >&2; exit 1; }
"$bench" "$data/catalogue-100k.xlsx" | grep -q '"rows":100001' || { echo "bench_import_file misread the XLSX" >&2; exit 1; }

round  # warm the page cache; not counted
rm -f "$results"/*-*
for ((i = 1; i <= runs; i++)); do round; done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { cut -d' ' -f1 "$results/$1" | median; }
mib() { cut -d' ' -f2 "$results/$1" | median | awk '{ printf "%.0f", $1 / 1024 }'; }
ratio() { awk -v a="$(ms "$1")" -v b="$(ms "$2")" 'BEGIN { printf "%.1f", a / b }'; }

echo "catalogue-100k, whole process, median of $runs alternating runs ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
echo
echo "| file | program | seconds | peak MiB | peer time / lumaro time |"
echo "|---|---|---|---|---|"
row() {
  local r="—"
  [[ $2 == lumaro* ]] || r="$(ratio "$1-$2" "$1-lumaro")×"
  printf '| %s | %s | %.3f | %s | %s |\n' "$1" "$2" "$(ms "$1-$2" | awk '{ print $1 / 1000 }')" "$(mib "$1-$2")" "$r"
}
for name in lumaro lumaro-tool papaparse python; do row csv $name; done
for name in lumaro lumaro-tool sheetjs openpyxl; do row xlsx $name; done
echo
echo "lumaro = bench_import_file (read + map, as the import dialog); lumaro-tool = table map with its JSON output."

verdict() {
  if awk -v r="$(ratio "$2" "$1")" -v t="$3" 'BEGIN { exit !(r >= t) }'; then echo "met: $1 at least $3× faster than $2";
  else echo "MISSED: $1 at least $3× faster than $2"; fi
}
echo
verdict csv-lumaro csv-papaparse 3
verdict xlsx-lumaro xlsx-sheetjs 10
verdict xlsx-lumaro xlsx-openpyxl 5
for peer in csv-papaparse csv-python xlsx-sheetjs xlsx-openpyxl; do
  kind=${peer%%-*}
  ours=$(mib "$kind-lumaro")
  if (( ours < $(mib "$peer") )); then echo "met: $kind peak memory $ours MiB below $peer $(mib "$peer") MiB";
  else echo "MISSED: $kind peak memory $ours MiB not below $peer $(mib "$peer") MiB"; fi
done
