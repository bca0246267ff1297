#!/usr/bin/env bash
# compressImageFile against Pillow and the JPEG decoding limit on one
# deterministic 12-megapixel photo, alternating in one run:
#   ours    bench_image_compress: decode at 256 (EXIF applied), draw, JPEG 80, step timed in process
#           (median of 3 after a warm-up, like the peer)
#   pillow  peers/pil_compress.py: open, draft + thumbnail to 256, JPEG 80, base64, step timed in process
#   limit   djpeg -scale 1/8: only the DCT-scaled decoding (whole process)
# Targets: pillow ÷ ours ≥ 1; ours ÷ limit ≤ 1.5. Peak resident memory of each process beside.
#
#   bench/run_image_peers.sh [BUILD_DIR] [RUNS]
#
# Needs Debian's python3-pil and libjpeg-turbo-progs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build/release}
runs=${2:-9}
bench=$build/bench/bench_image_compress
python=/usr/bin/python3
for f in "$bench" /usr/bin/djpeg; do [[ -x $f ]] || { echo "missing $f" >&2; exit 2; }; done
$python -c 'import PIL' 2> /dev/null || { echo "missing python3-pil" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=$work/photo-4000x3000.jpg
$python "$here/peers/make_photo.py" "$photo"

# One run of a program: its step milliseconds (from its own output, or the whole process) and peak KiB.
measure() {
  local name=$1
  shift
  local start end out
  start=$(date +%s%N)
  out=$(/usr/bin/time -f '%M' -o "$work/peak" "$@" 2> /dev/null)
  end=$(date +%s%N)
  local ms
  ms=$(sed -n 's/.*"ms": *\([0-9.]*\).*/\1/p' <<< "$out")
  [[ -n $ms ]] || ms=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e6 }')
  echo "$ms $(tail -n 1 "$work/peak")" >> "$work/$name"
  [[ $name == limit ]] || echo "$out" > "$work/$name.last"
}

round() {
  measure ours "$bench" "$photo" 3
  measure pillow $python "$here/peers/pil_compress.py" "$photo" 3
  measure limit /usr/bin/djpeg -scale 1/8 -outfile /dev/null "$photo"
}

round  # warm the page cache; not counted
rm -f "$work"/ours "$work"/pillow "$work"/limit
for ((i = 1; i <= runs; i++)); do round; done

grep -q '"width":256,"height":192' "$work/ours.last" || { echo "ours did not make 256x192: $(cat "$work/ours.last")" >&2; exit 1; }
grep -q '"width": 256, "height": 192' "$work/pillow.last" || { echo "pillow did not make 256x192" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { cut -d' ' -f1 "$work/$1" | median; }
mib() { cut -d' ' -f2 "$work/$1" | median | awk '{ printf "%.1f", $1 / 1024 }'; }
ours=$(ms ours)
pillow=$(ms pillow)
limit=$(ms limit)
printf '%-8s %10s %10s\n' program 'median ms' 'peak MiB'
for p in ours pillow limit; do printf '%-8s %10s %10s\n' "$p" "$(ms $p)" "$(mib $p)"; done
awk -v o="$ours" -v p="$pillow" -v l="$limit" 'BEGIN {
  printf "pillow / ours = %.2f (target >= 1)\nours / limit  = %.2f (target <= 1.5)\n", p / o, o / l }'
