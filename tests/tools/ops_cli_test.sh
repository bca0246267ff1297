#!/usr/bin/env bash
# lumaro-tool ops apply SNAPSHOT OPS: a snapshot and a batch in, the new snapshot out.
# Usage: ops_cli_test.sh PATH/TO/lumaro-tool
set -u

tool=${1:?usage: ops_cli_test.sh PATH/TO/lumaro-tool}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now='2026-01-01T00:00:00Z'
printf '%s' '{"storeId":"s1","storeName":"Bottega","plan":{"gondolas":[{"id":"g1","repartoId":"frutta","label":"Frutta"}]},
  "repartos":[{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"}],
  "productsByReparto":{"":[],"frutta":[{"id":"p1","name":"MELE","ean":"801","price":"2,49 €"},{"id":"p2","name":"PERE","ean":"802","price":"1,99 €"}]},
  "eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"}],
  "designTemplates":[{"id":"d1","name":"Default","tagType":"ESL-35BWRY","layoutKey":"k"}],
  "enqueuedPrices":{"p1":249},"updatedAt":"2025-01-01T00:00:00.000Z"}' >"$work/store.json"
batch='[{"op":"deleteProduct","productId":"p1"},
  {"op":"patchProduct","productId":"p2","repartoId":"frutta","patch":{"price":"2,10 €"}},
  {"op":"upsertProductDevice","productId":"p2","eslCode":"E7","newTagId":"t7"},
  {"op":"deleteReparto","repartoId":"frutta"}]'
printf '%s' "$batch" >"$work/ops.json"
printf '{"expectedRevision":12,"ops":%s}' "$batch" >"$work/ops-object.json"
printf '%s' '[{"op":"clearAllProducts"},{"op":"patchProduct","productId":"p2"}]' >"$work/missing-member.json"
printf '%s' '[{"op":"clearAllProducts"},' >"$work/broken.json"

applied='{"version":1,"storeId":"s1","storeName":"Bottega","storePlan":"Piano","plan":{"gondolas":[{"id":"g1","repartoId":"","label":"g1"}]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"}],"productsByReparto":{"":[{"id":"p2","name":"PERE","ean":"802","price":"2,10 €","priceOriginal":"1,99 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":null},{"id":"t7","eslCode":"E7","productId":"p2","deviceType":"ESL-35BWRY","template":"Default","designTemplateId":"d1","layoutKey":"k"}],"designTemplates":[{"id":"d1","name":"Default","tagType":"ESL-35BWRY","layoutKey":"k"}],"deviceProfiles":[],"eslTemplates":[],"updatedAt":"2026-01-01T00:00:00.000Z"}'
clock_label='{"version":1,"storeId":"s1","storeName":"Bottega","storePlan":"Piano","plan":{"gondolas":[{"id":"g1","repartoId":"frutta","label":"Frutta"}]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"}],"productsByReparto":{"":[],"frutta":[{"id":"p1","name":"MELE","ean":"801","price":"2,49 €","priceOriginal":"2,49 €"},{"id":"p2","name":"PERE","ean":"802","price":"1,99 €","priceOriginal":"1,99 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"},{"id":"tag-local-1767225600000","eslCode":"E9","productId":"p2","deviceType":"ESL-35BWRY","template":"Default","designTemplateId":"d1","layoutKey":"k"}],"designTemplates":[{"id":"d1","name":"Default","tagType":"ESL-35BWRY","layoutKey":"k"}],"deviceProfiles":[],"eslTemplates":[],"enqueuedPrices":{"p1":249},"updatedAt":"2026-01-01T00:00:00.000Z"}'
usage=$'usage:\n  ops apply SNAPSHOT OPS        the snapshot after the operations OPS (a JSON array, or an object\n                                whose member ops is one) are applied as the program applies them'

failures=0

source "$(dirname "${BASH_SOURCE[0]}")/cli_check.sh"

#     name                     stdin     status stdout        stderr   arguments
check apply-array              ''        0 "$applied"          ''       --now "$now" ops apply "$work/store.json" "$work/ops.json"
check apply-batch-object       ''        0 "$applied"          ''       --now "$now" ops apply "$work/store.json" "$work/ops-object.json"
check apply-ops-on-stdin       "$batch"  0 "$applied"          ''       ops apply "$work/store.json" - --now "$now"
check apply-empty-batch        '[]'      0 '~{"version":1,"storeId":"s1"' '' ops apply "$work/store.json" -
check new-label-named-by-clock '[{"op":"upsertProductDevice","productId":"p2","eslCode":"E9"}]' \
                                         0 "$clock_label"      ''       --now "$now" ops apply "$work/store.json" -
check unknown-kind             '[{"op":"renameStore"}]' 1 '' 'ops[0]: unknown operation "renameStore"' ops apply "$work/store.json" -
check missing-member           ''        1 ''                  'ops[1]: patchProduct: needs patch' ops apply "$work/store.json" "$work/missing-member.json"
check wrong-type               '[{"op":"enqueuePrice","productId":"p1","cents":"1,00"}]' \
                                         1 ''                  'ops[0]: enqueuePrice: cents must be a whole number' ops apply "$work/store.json" -
check not-a-batch              '{"op":"clearAllProducts"}' 1 '' 'ops: expected an array of operations' ops apply "$work/store.json" -
check invalid-json             ''        1 ''                  '~ops: invalid JSON' ops apply "$work/store.json" "$work/broken.json"
check invalid-snapshot         '{}'      1 ''                  'Snapshot negozio non valido' ops apply - "$work/ops.json"
check missing-file             ''        1 ''                  "Impossibile leggere il file: $work/none.json" ops apply "$work/none.json" "$work/ops.json"
check missing-argument         ''        1 ''                  'usage: lumaro-tool ops apply SNAPSHOT OPS' ops apply "$work/store.json"
check unknown-command          ''        1 ''                  "$usage" ops run

if ((failures > 0)); then
  echo "$failures ops command case(s) failed" >&2
  exit 1
fi
