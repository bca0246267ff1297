#!/usr/bin/env bash
# lumaro-tool merge BASE LOCAL FRESH: the three-way merge after a refused save.
# Usage: merge_cli_test.sh PATH/TO/lumaro-tool
set -u

tool=${1:?usage: merge_cli_test.sh PATH/TO/lumaro-tool}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now='2026-01-01T00:00:00Z'
# Base: p1, p2, p1 queued. Local: renamed the store, deleted p2, added p3, emptied the queue.
# Fresh: renamed p1, added label t2 and a template id.
printf '%s' '{"storeId":"s1","storeName":"Bottega","plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"}],"productsByReparto":{"":[{"id":"p1","name":"MELE","price":"2,49 €"},{"id":"p2","name":"PERE","price":"1,99 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"}],"enqueuedPrices":{"p1":249},"updatedAt":"2025-01-01T00:00:00.000Z"}' >"$work/base.json"
printf '%s' '{"storeId":"s1","storeName":"Locale","plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"}],"productsByReparto":{"":[{"id":"p1","name":"MELE","price":"2,49 €"},{"id":"p3","name":"UVA","price":"3,00 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"}],"updatedAt":"2025-01-02T00:00:00.000Z"}' >"$work/local.json"
printf '%s' '{"storeId":"s1","storeName":"Bottega","templateId":815,"plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"}],"productsByReparto":{"":[{"id":"p1","name":"MELE ROSSE","price":"2,49 €"},{"id":"p2","name":"PERE","price":"1,99 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"},{"id":"t2","eslCode":"E2","productId":null}],"enqueuedPrices":{"p1":249},"updatedAt":"2025-01-03T00:00:00.000Z"}' >"$work/fresh.json"

with_base='{"snapshot":{"version":1,"storeId":"s1","storeName":"Locale","storePlan":"Piano","templateId":815,"plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"}],"productsByReparto":{"":[{"id":"p1","name":"MELE ROSSE","price":"2,49 €","priceOriginal":"2,49 €"},{"id":"p3","name":"UVA","price":"3,00 €","priceOriginal":"3,00 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"},{"id":"t2","eslCode":"E2","productId":null}],"designTemplates":[],"deviceProfiles":[],"eslTemplates":[],"updatedAt":"2026-01-01T00:00:00.000Z"},"report":{"localWins":["storeName"],"remoteWins":["plan","repartos","storePlan","storeAvatarUrl"],"reappliedProductIds":["p3","p2"],"reappliedTagIds":[]}}'
without_base='{"snapshot":{"version":1,"storeId":"s1","storeName":"Locale","storePlan":"Piano","templateId":815,"plan":{"gondolas":[]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"}],"productsByReparto":{"":[{"id":"p1","name":"MELE","price":"2,49 €","priceOriginal":"2,49 €"},{"id":"p2","name":"PERE","price":"1,99 €","priceOriginal":"1,99 €"},{"id":"p3","name":"UVA","price":"3,00 €","priceOriginal":"3,00 €"}]},"eslTags":[{"id":"t1","eslCode":"E1","productId":"p1"},{"id":"t2","eslCode":"E2","productId":null}],"designTemplates":[],"deviceProfiles":[],"eslTemplates":[],"enqueuedPrices":{"p1":249},"updatedAt":"2026-01-01T00:00:00.000Z"},"report":{"localWins":["plan","repartos","storeName","storePlan","storeAvatarUrl"],"remoteWins":[],"reappliedProductIds":["p1","p3"],"reappliedTagIds":["t1"]}}'
usage=$'usage:\n  merge BASE LOCAL FRESH        the three-way merge after a refused save (BASE may be none):\n                                {"snapshot","report"}'

failures=0

source "$(dirname "${BASH_SOURCE[0]}")/cli_check.sh"

#     name                 stdin  status stdout            stderr   arguments
check merge-with-base      ''     0 "$with_base"          ''       --now "$now" merge "$work/base.json" "$work/local.json" "$work/fresh.json"
check merge-without-base   ''     0 "$without_base"       ''       --now "$now" merge none "$work/local.json" "$work/fresh.json"
check local-on-stdin       "$(cat "$work/local.json")" 0 "$with_base" '' --now "$now" merge "$work/base.json" - "$work/fresh.json"
check invalid-fresh        '[]'   1 ''                    'Snapshot negozio non valido' merge none "$work/local.json" -
check missing-base-file    ''     1 ''                    "Impossibile leggere il file: $work/none.json" merge "$work/none.json" "$work/local.json" "$work/fresh.json"
check too-few-arguments    ''     1 ''                    "$usage" merge none "$work/local.json"

if ((failures > 0)); then
  echo "$failures merge command case(s) failed" >&2
  exit 1
fi
