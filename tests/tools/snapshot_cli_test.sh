#!/usr/bin/env bash
# lumaro-tool snapshot …, driven as integrators use it: files in, compact JSON out.
# Usage: snapshot_cli_test.sh PATH/TO/lumaro-tool
set -u

tool=${1:?usage: snapshot_cli_test.sh PATH/TO/lumaro-tool}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now='2026-01-01T00:00:00Z'
printf '%s' '{"storeId":"s-1","storeName":"Bottega","templateId":900,"extra":1,
  "plan":{"gondolas":[{"id":"g1","category":"pane","rotation":1.5707963267948966},{"id":"g2"}],"floor":"wood"},
  "categories":[{"id":"pane","label":"Pane","icon":"🥖"}],
  "productsByCategory":{"pane":[{"id":"p1","name":"PANE","ean":8001234567890,"price":"1,99 €","priceType":"sale","stock":3}]},
  "eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"}],
  "eslTemplates":[{"name":"Quendel Design","armorId":12}],
  "enqueuedPrices":{"p1":349.6,"p2":"1,29 €","p3":true},
  "updatedAt":"2025-05-01T08:00:00.000Z"}' >"$work/legacy.json"
printf '%s' '{"storeId":"s-1","plan":{' >"$work/broken.json"
printf '%s' '{"storeId":"s-1"}' >"$work/no-plan.json"

migrated='{"version":1,"storeId":"s-1","storeName":"Bottega","storePlan":"Piano","templateId":900,"plan":{"gondolas":[{"id":"g1","repartoId":"pane","rotation":1.5707963267948966},{"id":"g2"}],"floor":"wood"},"repartos":[{"id":"pane","label":"Pane","icon":"🥖"}],"productsByReparto":{"pane":[{"id":"p1","name":"PANE","ean":"8001234567890","price":"1,99 €","priceOriginal":"1,99 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"}],"designTemplates":[],"deviceProfiles":[],"eslTemplates":[{"name":"ESL-35 Product","externalTemplateId":12,"tagType":"ESL-35BWRY"}],"enqueuedPrices":{"p1":350,"p2":129},"updatedAt":"2025-05-01T08:00:00.000Z"}'
wire='{"version":1,"storeId":"s-1","storeName":"Bottega","storePlan":"Piano","templateId":900,"plan":{"gondolas":[{"id":"g1","repartoId":"pane","rotation":1.5707963267948966,"category":"pane"},{"id":"g2"}],"floor":"wood"},"repartos":[{"id":"pane","label":"Pane","icon":"🥖"}],"productsByReparto":{"pane":[{"id":"p1","name":"PANE","ean":"8001234567890","price":"1,99 €","priceOriginal":"1,99 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"}],"designTemplates":[],"deviceProfiles":[],"eslTemplates":[{"name":"ESL-35 Product","externalTemplateId":12,"tagType":"ESL-35BWRY"}],"enqueuedPrices":{"p1":350,"p2":129},"updatedAt":"2025-05-01T08:00:00.000Z","categories":[{"id":"pane","label":"Pane","icon":"🥖"}],"productsByCategory":{"pane":[{"id":"p1","name":"PANE","ean":"8001234567890","price":"1,99 €","priceOriginal":"1,99 €"}]}}'
minimal='{"version":1,"storeId":"s-2","storeName":"Negozio","storePlan":"Piano","plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"}],"productsByReparto":{},"eslTags":[],"designTemplates":[],"deviceProfiles":[],"eslTemplates":[],"updatedAt":"2026-01-01T00:00:00.000Z"}'
invalid='Snapshot negozio non valido'
default_usage='usage: lumaro-tool snapshot default STORE_ID STORE_NAME PLAN_NAME [--demo]'

failures=0

# check NAME STDIN EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR ARGS...
# Outputs are compared exactly; "*" accepts any text; "~TEXT" asks stdout to contain TEXT.
check() {
  local name=$1 input=$2 status=$3 out=$4 err=$5
  shift 5
  local actual_out actual_err actual_status out_ok=1
  actual_out=$(printf '%s' "$input" | "$tool" "$@" 2>"$work/stderr")
  actual_status=$?
  actual_err=$(cat "$work/stderr")
  if [[ $out == "~"* ]]; then
    [[ $actual_out == *"${out:1}"* ]] || out_ok=0
  elif [[ $out != "*" ]] && [[ $actual_out != "$out" ]]; then
    out_ok=0
  fi
  if [[ $actual_status != "$status" ]] || ((out_ok == 0)) || { [[ $err != "*" ]] && [[ $actual_err != "$err" ]]; }; then
    printf 'FAIL %s\n  status %s (want %s)\n  stdout %s\n  want   %s\n  stderr %s\n  want   %s\n' \
      "$name" "$actual_status" "$status" "${actual_out:0:400}" "${out:0:400}" "$actual_err" "$err"
    failures=$((failures + 1))
  fi
}

check migrate-file '' 0 "$migrated" '' snapshot migrate "$work/legacy.json"
check migrate-stdin '{"plan":{},"storeId":"s-2"}' 0 "$minimal" '' --now "$now" snapshot migrate -
check migrate-migrated-is-unchanged "$migrated" 0 "$migrated" '' snapshot migrate -
check migrate-no-plan '' 1 '' "$invalid" snapshot migrate "$work/no-plan.json"
check migrate-malformed-json '' 1 '' "$invalid" snapshot migrate "$work/broken.json"
check migrate-not-an-object '[]' 1 '' "$invalid" snapshot migrate -
check migrate-empty-input '' 1 '' "$invalid" snapshot migrate -
# One bad member does not make the snapshot unreadable.
check migrate-number-beyond-double '{"storeId":"s","plan":{"planWidth":1e400}}' 0 '~"plan":{"planWidth":null,"gondolas":[]}' '' \
  snapshot migrate -
check migrate-lone-surrogate '{"storeId":"s","storeName":"a\udc00","plan":{}}' 0 '~"storeName":"a�",' '' snapshot migrate -
check migrate-missing-file '' 1 '' "Impossibile leggere il file: $work/missing.json" snapshot migrate "$work/missing.json"
check migrate-missing-argument '' 1 '' 'usage: lumaro-tool snapshot migrate FILE|-' snapshot migrate
check wire-file '' 0 "$wire" '' snapshot wire "$work/legacy.json"
check wire-invalid '{"storeId":"s"}' 1 '' "$invalid" snapshot wire -
check default-empty '' 0 '~"productsByReparto":{},"eslTags":[],' '' --now "$now" snapshot default s-3 Negozio Piano
check default-names-and-time '' 0 '~{"version":1,"storeId":"s-3","storeName":"Da Gino","storePlan":"Piano terra","plan":{"version":1,"planSource":"figma-export@1"' \
  '' --now "$now" snapshot default s-3 'Da Gino' 'Piano terra'
check default-updated-now '' 0 '~"eslTemplates":[],"updatedAt":"2026-01-01T00:00:00.000Z"}' '' --now "$now" snapshot default s-3 N P
check default-demo-first-product '' 0 '~"productsByReparto":{"produce":[{"id":"prod-mjuohs00-' '' --now "$now" snapshot default s-3 N P --demo
check default-demo-label '' 0 '~"eslCode":"ESL-0001","productId":"prod-mjuohs00-' '' --now "$now" snapshot default s-3 N P --demo
check default-missing-argument '' 1 '' "$default_usage" snapshot default s-3 N
check default-unknown-option '' 1 '' "$default_usage" snapshot default s-3 N P --demos
check unknown-command '' 1 '' '*' snapshot explode

# The demo catalogue: 16 products, each with its label.
demo=$("$tool" --now "$now" snapshot default s-3 N P --demo)
products=$(grep -o '"priceOriginal"' <<<"$demo" | wc -l)
labels=$(grep -o '"eslCode"' <<<"$demo" | wc -l)
if [[ $products != 16 || $labels != 16 ]]; then
  printf 'FAIL default-demo-counts: %s products, %s labels (want 16 and 16)\n' "$products" "$labels"
  failures=$((failures + 1))
fi

# What the tool writes, it reads back to the same bytes.
"$tool" --now "$now" snapshot default s-3 N P --demo >"$work/demo.json"
if ! "$tool" snapshot migrate "$work/demo.json" | cmp -s - "$work/demo.json"; then
  echo 'FAIL default-demo-stable: migrating the demo snapshot changed it'
  failures=$((failures + 1))
fi

if ((failures > 0)); then
  echo "$failures snapshot CLI case(s) failed"
  exit 1
fi
echo 'snapshot CLI: all cases passed'
