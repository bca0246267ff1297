#!/usr/bin/env bash
# lumaro-tool plan …, driven as integrators use it: files in, compact JSON out.
# Usage: plan_cli_test.sh PATH/TO/lumaro-tool
set -u

tool=${1:?usage: plan_cli_test.sh PATH/TO/lumaro-tool}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fixture='{"id":"a","type":"gondola","cx":10,"cy":20,"width":120,"rotation":0,"elevation":2}'
printf '%s' '{"name":"old","gondolas":[{"id":"a","category":"frutta","label":"Frutta","fixture":"frigo2"},{"id":"b","repartoId":"pane"}]}' >"$work/stored.json"
printf '%s' "{\"exportedBy\":\"tool\",\"plan\":{\"planWidth\":960,\"planHeight\":640,\"gondolas\":[$fixture]}}" >"$work/wrapped.json"
printf '%s' "{\"planWidth\":960,\"planHeight\":640,\"gondolas\":[$fixture,{\"id\":\"b\",\"type\":\"wall\",\"cx\":1,\"cy\":2,\"width\":3,\"rotation\":0}]}" >"$work/no-elevation.json"
cp "$work/wrapped.json" "$work/plan.txt"
printf '%s' '{"planWidth":' >"$work/broken.json"

imported='{"version":1,"planSource":"svg-import@1","planWidth":960,"planHeight":640,"gondolas":[{"id":"a","type":"gondola","cx":10,"cy":20,"width":120,"rotation":0,"elevation":2}],"doors":[]}'
merged='{"version":1,"planSource":"svg-import@1","planWidth":960,"planHeight":640,"gondolas":[{"id":"a","type":"gondola","cx":10,"cy":20,"width":120,"rotation":0,"elevation":2,"label":"Frutta","repartoId":"frutta","fixture":"frigo2"}],"doors":[]}'

failures=0

# check NAME STDIN EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR ARGS...
# Outputs are compared exactly; "*" accepts any text.
check() {
  local name=$1 input=$2 status=$3 out=$4 err=$5
  shift 5
  local actual_out actual_err actual_status
  actual_out=$(printf '%s' "$input" | "$tool" "$@" 2>"$work/stderr")
  actual_status=$?
  actual_err=$(cat "$work/stderr")
  if [[ $actual_status != "$status" ]] || { [[ $out != "*" ]] && [[ $actual_out != "$out" ]]; } ||
    { [[ $err != "*" ]] && [[ $actual_err != "$err" ]]; }; then
    printf 'FAIL %s\n  status %s (want %s)\n  stdout %s\n  want   %s\n  stderr %s\n  want   %s\n' \
      "$name" "$actual_status" "$status" "$actual_out" "$out" "$actual_err" "$err"
    failures=$((failures + 1))
  fi
}

check normalize-file '' 0 \
  '{"version":1,"planSource":"legacy-seed","planWidth":960,"planHeight":640,"gondolas":[{"id":"a","label":"Frutta","repartoId":"frutta","fixture":"frigo2"},{"id":"b","repartoId":"pane"}],"doors":[],"name":"old"}' \
  '' plan normalize "$work/stored.json"
check normalize-stdin '{"planWidth":0,"doors":null}' 0 \
  '{"version":1,"planSource":"legacy-seed","planWidth":960,"planHeight":640,"gondolas":[],"doors":[]}' \
  '' plan normalize -
check normalize-invalid-json '' 1 '' 'JSON non valido' plan normalize "$work/broken.json"
# Numbers as every JSON of the program is written: shortest decimal, -0 as 0.
check normalize-numbers '{"planWidth":960.5,"planHeight":640.25,"gondolas":[{"id":"a","cx":0.1,"cy":-0.0,"width":120,"rotation":0}]}' 0 \
  '{"version":1,"planSource":"legacy-seed","planWidth":960.5,"planHeight":640.25,"gondolas":[{"id":"a","cx":0.1,"cy":0,"width":120,"rotation":0}],"doors":[]}' \
  '' plan normalize -
check check-wrapped-plan '' 0 "{\"ok\":true,\"plan\":$imported}" '' plan check "$work/wrapped.json"
check check-missing-elevation '' 0 '{"ok":false,"error":"gondolas[1].elevation non valido"}' '' \
  plan check "$work/no-elevation.json"
# Without a media type the name alone does not refuse a file.
check check-other-name '' 0 "{\"ok\":true,\"plan\":$imported}" '' plan check "$work/plan.txt"
check check-unreadable '' 0 '{"ok":false,"error":"Impossibile leggere il file"}' '' plan check "$work/missing.json"
check check-broken '' 0 '{"ok":false,"error":"JSON non valido"}' '' plan check "$work/broken.json"
check merge-keeps-departments '' 0 "$merged" '' plan merge "$work/stored.json" "$work/wrapped.json"
check merge-refused-file '' 1 '' 'gondolas[1].elevation non valido' \
  plan merge "$work/stored.json" "$work/no-elevation.json"
check merge-missing-argument '' 1 '' 'usage: lumaro-tool plan merge CURRENT INCOMING' plan merge "$work/stored.json"
check unknown-command '' 1 '' '*' plan draw
check sample '' 0 '*' '' plan sample

# The sample plan: 31 shelving gondolas and the entrance on the south wall, ≈ 403.7 from the west corner.
sample=$("$tool" plan sample)
gondolas=$(grep -o '"type":"gondola"' <<<"$sample" | wc -l)
if [[ $gondolas != 31 ]] || [[ $sample != '{"version":1,"planSource":"figma-export@1","planWidth":960,"planHeight":640,"gondolas":[{"id":"marelo-1-3",'* ]] ||
  [[ $sample != *'"doors":[{"id":"marelo-door-entrada","wall":"s","offset":403.71806167'*'}]}' ]]; then
  printf 'FAIL sample-content\n  %s\n' "$sample"
  failures=$((failures + 1))
fi

if ((failures > 0)); then
  printf '%d plan command case(s) failed\n' "$failures"
  exit 1
fi
