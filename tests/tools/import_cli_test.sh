#!/usr/bin/env bash
# lumaro-tool import products|tags SNAPSHOT ROWS: what a catalogue or tag import does to a store.
# Usage: import_cli_test.sh PATH/TO/lumaro-tool
set -u

tool=${1:?usage: import_cli_test.sh PATH/TO/lumaro-tool}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now='2026-01-01T00:00:00Z'
printf '%s' '{"storeId":"s1","plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"}],
  "productsByReparto":{"":[],"frutta":[{"id":"p1","name":"MELE","ean":"801","price":"2,49 €"},{"id":"p2","name":"PERE","ean":"802","price":"1,99 €","priceChangedAt":"2025-12-31T10:00:00.000Z"}]},
  "eslTags":[{"id":"t1","eslCode":"E1","productId":"p1","deviceType":"ESL-35BWRY","template":"ESL-35 Product"},{"id":"t2","eslCode":"E2","productId":null}],
  "updatedAt":"2025-01-01T00:00:00.000Z"}' >"$work/store.json"
# PERE moves to a new department and takes MELE's label; KIWI is new; a blank EAN is ignored.
rows='[{"ean":"802","name":"PERE","price":"2,00 €","repartoLabel":"verdura","eslCode":"e1"},{"ean":"900","name":"KIWI","price":"3,00 €","brand":"Zespri"},{"ean":"  ","name":"X","price":"1"}]'
printf '%s' "$rows" >"$work/rows.json"
printf '{"mapping":[],"products":%s,"invalidCount":0}' "$rows" >"$work/table-map.json"
printf '%s' '{"preview":[],"tags":[{"tagType":"ESL-35BWRY","eslCode":"e2"},{"tagType":"ESL-35BWRY","eslCode":"E3"},{"tagType":"ESL-29BWR","eslCode":"E4"}]}' >"$work/tags.json"

products='{"snapshot":{"version":1,"storeId":"s1","storeName":"Negozio","storePlan":"Piano","plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"},{"id":"rep-verdura","label":"verdura","icon":"📦"}],"productsByReparto":{"":[{"id":"prod-mjuohs00-1","name":"KIWI","ean":"900","price":"3,00 €","img":"","brand":"Zespri","priceOriginal":"3,00 €"}],"frutta":[{"id":"p1","name":"MELE","ean":"801","price":"2,49 €","priceOriginal":"2,49 €"}],"rep-verdura":[{"id":"p2","name":"PERE","ean":"802","price":"2,00 €","priceOriginal":"2,00 €","priceChangedAt":"2025-12-31T10:00:00.000Z"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p2","deviceType":"ESL-35BWRY","template":"ESL-35 Product"},{"id":"t2","eslCode":"E2","productId":null}],"designTemplates":[],"deviceProfiles":[],"eslTemplates":[],"updatedAt":"2026-01-01T00:00:00.000Z"},"result":{"added":1,"updated":1,"skipped":1}}'
store_after_tags='{"snapshot":{"version":1,"storeId":"s1","storeName":"Negozio","storePlan":"Piano","plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"frutta","label":"Frutta","icon":"🍎"}],"productsByReparto":{"":[],"frutta":[{"id":"p1","name":"MELE","ean":"801","price":"2,49 €","priceOriginal":"2,49 €"},{"id":"p2","name":"PERE","ean":"802","price":"1,99 €","priceOriginal":"1,99 €","priceChangedAt":"2025-12-31T10:00:00.000Z"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1","deviceType":"ESL-35BWRY","template":"ESL-35 Product"},{"id":"t2","eslCode":"E2","productId":null},'
tags_filtered="$store_after_tags"'{"id":"tag-mjuohs00-1","eslCode":"E3","productId":null,"deviceType":"ESL-35BWRY","template":"ESL-35 Product"}],"designTemplates":[],"deviceProfiles":[],"eslTemplates":[],"updatedAt":"2026-01-01T00:00:00.000Z"},"result":{"added":1,"skipped":2}}'
tags_all="$store_after_tags"'{"id":"tag-mjuohs00-1","eslCode":"E3","productId":null,"deviceType":"ESL-35BWRY","template":"ESL-35 Product"},{"id":"tag-mjuohs00-2","eslCode":"E4","productId":null,"deviceType":"ESL-29BWR","template":"ESL-35 Product"}],"designTemplates":[],"deviceProfiles":[],"eslTemplates":[],"updatedAt":"2026-01-01T00:00:00.000Z"},"result":{"added":2,"skipped":1}}'
usage=$'usage:\n  import products SNAPSHOT ROWS the snapshot after a catalogue import of ROWS (a JSON array, or the\n                                output of table map): {"snapshot","result"}\n  import tags SNAPSHOT ROWS [--filter TYPE]\n                                the snapshot after a tag import of ROWS (a JSON array, or the output\n                                of tags parse): {"snapshot","result"}'

failures=0

source "$(dirname "${BASH_SOURCE[0]}")/cli_check.sh"

#     name                    stdin    status stdout          stderr   arguments
check products-from-array     ''       0 "$products"          ''       --now "$now" import products "$work/store.json" "$work/rows.json"
check products-from-table-map ''       0 "$products"          ''       --now "$now" import products "$work/store.json" "$work/table-map.json"
check products-on-stdin       "$rows"  0 "$products"          ''       --now "$now" import products "$work/store.json" -
check products-row-incomplete '[{"ean":"1","name":"X"}]' 1 '' 'rows[0] needs price' import products "$work/store.json" -
check products-not-a-list     '{"rows":7}' 1 ''              'rows must be an array' import products "$work/store.json" -
check tags-with-filter        ''       0 "$tags_filtered"     ''       --now "$now" import tags "$work/store.json" "$work/tags.json" --filter ESL-35BWRY
check tags-filter-first       ''       0 "$tags_filtered"     ''       --now "$now" import tags --filter ESL-35BWRY "$work/store.json" "$work/tags.json"
check tags-without-filter     ''       0 "$tags_all"          ''       --now "$now" import tags "$work/store.json" "$work/tags.json"
check tags-row-incomplete     '[{"eslCode":"E9"}]' 1 ''       'rows[0] needs tagType' import tags "$work/store.json" -
check tags-invalid-snapshot   '{}'     1 ''                   'Snapshot negozio non valido' import tags - "$work/tags.json"
check tags-missing-argument   ''       1 ''                   'usage: lumaro-tool import tags SNAPSHOT ROWS [--filter TYPE]' import tags "$work/store.json"
check products-extra-argument ''       1 ''                   'usage: lumaro-tool import products SNAPSHOT ROWS' import products "$work/store.json" "$work/rows.json" x
check unknown-import          ''       1 ''                   "$usage" import prices "$work/store.json" "$work/rows.json"

if ((failures > 0)); then
  echo "$failures import command case(s) failed" >&2
  exit 1
fi
