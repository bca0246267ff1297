'use strict';
// JavaScript peer of bench_price_queue: the same price-queue rules read
// straight from their description, as a JavaScript client would run them,
// with product ids (and labels by product) indexed once per step instead of
// scanned. Prices, the snapshot and the batch's local application come from
// the peers' store.js (applySnapshotOpsLocal with its per-batch id maps).
//
//   node js_price_queue.js PEERS_DIR SNAPSHOT
//
// PEERS_DIR is a copy of ../shared/peers (for js/store.js). The local
// calendar is the process's time zone (TZ). Prints one JSON line: the phase
// times and the figures bench_price_queue prints.
const fs = require('fs');
const path = require('path');
const { parsePriceStrict, priceStringToCents, formatCentsForDisplay } =
  require(path.join(process.argv[2], 'js', 'store.js'));

const NOW_MS = 1741780800000; // "now" of the generated stores
const PERCENT = 10;

// ---- prices ----
function stripEuroSuffix(text) {
  let t = String(text).trim();
  if (t.endsWith('€')) t = t.slice(0, -1);
  return t.trim();
}
function priceKey(price) {
  const r = parsePriceStrict(price);
  return r.ok ? String(r.cents) : stripEuroSuffix(price == null ? '' : price);
}
const pricesAreEqual = (a, b) => priceKey(a) === priceKey(b);
function applyPercentToCents(cents, percent) {
  if (!Number.isFinite(cents) || cents < 0) return 0;
  if (!Number.isFinite(percent) || percent === 0) return cents;
  return Math.max(0, Math.round(cents * (1 + percent / 100)));
}

// ---- Ultimi cambi ----
function sameLocalDate(a, b) {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}
function isWithinUltimiCambiWindow(iso, now) {
  if (!iso) return false;
  const t = Date.parse(iso);
  if (Number.isNaN(t) || t > now) return false;
  return sameLocalDate(new Date(t), new Date(now));
}
const isQueued = (p, enqueued) => Object.prototype.hasOwnProperty.call(enqueued, p.id);
const changedToday = (p, now) =>
  isWithinUltimiCambiWindow(p.priceChangedAt, now) && !pricesAreEqual(p.price, p.priceOriginal ?? p.price);
const isUltimiCambiRow = (p, enqueued, now) => isQueued(p, enqueued) || changedToday(p, now);
const isPendingPriceChange = (p, enqueued, now) => !isQueued(p, enqueued) && changedToday(p, now);

// ---- the store data's local price edit ----
function updateProductPricePatch(p, newPrice, nowIso) {
  const baseline = p.priceOriginal ?? p.price;
  const patch = { price: newPrice };
  if (p.priceOriginal === undefined && p.price !== undefined) patch.priceOriginal = p.price;
  if (!pricesAreEqual(newPrice, baseline)) patch.priceChangedAt = nowIso;
  else if (!pricesAreEqual(p.price, baseline)) patch.priceChangedAt = undefined;
  return patch;
}
function patched(p, patch) {
  const next = { ...p, ...patch };
  if (next.priceChangedAt === undefined) delete next.priceChangedAt;
  return next;
}

// Product id -> { key, index }, first in map order.
function indexProducts(productsByReparto) {
  const where = new Map();
  for (const key of Object.keys(productsByReparto)) {
    const list = productsByReparto[key];
    for (let i = 0; i < list.length; i++) if (!where.has(list[i].id)) where.set(list[i].id, { key, index: i });
  }
  return where;
}

// (a) applyBulkPricePercent on the list, as one local edit.
function applyBulkPricePercent(snapshot, listPendingPrices, ids, percent, now) {
  const nowIso = new Date(now).toISOString();
  const enqueued = snapshot.enqueuedPrices || {};
  const productsByReparto = { ...snapshot.productsByReparto };
  const copied = new Set();
  const where = indexProducts(productsByReparto);
  let applied = 0;
  let skippedEnqueued = 0;
  for (const id of ids) {
    if (Object.prototype.hasOwnProperty.call(enqueued, id)) { skippedEnqueued++; continue; }
    const at = where.get(id);
    if (!at) continue;
    if (!copied.has(at.key)) { productsByReparto[at.key] = productsByReparto[at.key].slice(); copied.add(at.key); }
    const p = productsByReparto[at.key][at.index];
    const current = listPendingPrices.has(id) ? listPendingPrices.get(id) : p.price;
    const parsed = parsePriceStrict(current);
    if (!parsed.ok) continue;
    const next = formatCentsForDisplay(applyPercentToCents(parsed.cents, percent));
    if (next.trim() === String(current).trim()) continue;
    const baseline = p.priceOriginal ?? p.price;
    // handleListPriceChange, then updateProductPrice
    if (next.trim() === baseline) listPendingPrices.delete(id); else listPendingPrices.set(id, next);
    productsByReparto[at.key][at.index] = patched(p, updateProductPricePatch(p, next, nowIso));
    applied++;
  }
  return { snapshot: { ...snapshot, productsByReparto, updatedAt: nowIso }, applied, skippedEnqueued };
}

// (b) commitListPendingChanges: the set, the batch, its local application, the edits of the sent products dropped.
function sendList(snapshot, listPendingPrices, now) {
  const enqueued = snapshot.enqueuedPrices || {};
  const where = indexProducts(snapshot.productsByReparto);
  const firstTag = new Map();
  for (const t of snapshot.eslTags) if (t.productId != null && !firstTag.has(t.productId)) firstTag.set(t.productId, t);
  const sendable = (id) => { const t = firstTag.get(id); return t !== undefined && String(t.eslCode || '').trim() !== ''; };
  const pending = new Set();
  for (const key of Object.keys(snapshot.productsByReparto)) {
    for (const p of snapshot.productsByReparto[key]) if (isPendingPriceChange(p, enqueued, now)) pending.add(p.id);
  }
  for (const id of listPendingPrices.keys()) pending.add(id);
  let sendableCount = 0;
  for (const id of pending) if (sendable(id)) sendableCount++;
  if (sendableCount === 0) return { snapshot, sent: 0, skipped: 0, errors: 0 };
  const log = [`Invio ESL: ${pending.size} prodotti in coda…`];
  const ops = [];
  const sent = [];
  const errors = [];
  let skipped = 0;
  for (const id of pending) {
    const at = where.get(id);
    if (!at) continue;
    const p = snapshot.productsByReparto[at.key][at.index];
    const price = listPendingPrices.has(id) ? listPendingPrices.get(id) : p.price;
    if (!sendable(id)) { skipped++; log.push(`Saltato ${p.name || p.ean}: nessun device code assegnato`); continue; }
    if (String(p.ean || '').trim() === '') { errors.push(`${p.name}: EAN mancante`); log.push(`✗ ${p.name}: EAN mancante`); continue; }
    if (!parsePriceStrict(price).ok) { errors.push(`${p.name}: prezzo non valido`); log.push(`✗ ${p.name}: prezzo non valido`); continue; }
    ops.push({ op: 'patchProduct', repartoId: at.key, productId: id,
      patch: { price, priceOriginal: p.priceOriginal ?? p.price } });
    ops.push({ op: 'enqueuePrice', productId: id, cents: priceStringToCents(price) });
    sent.push(id);
    log.push(`✓ ${p.name || p.ean} → €${stripEuroSuffix(price)} in coda`);
  }
  if (ops.length === 0) return { snapshot, sent: 0, skipped, errors: errors.length };
  const applied = applyBatchLocal(snapshot, ops, where, now);
  for (const id of sent) listPendingPrices.delete(id);
  return { snapshot: applied, sent: sent.length, skipped, errors: errors.length, log };
}

// applySnapshotOpsLocal of the send's batch: each department copied once, products found by the step's index.
function applyBatchLocal(snapshot, ops, where, now) {
  const productsByReparto = { ...snapshot.productsByReparto };
  const copied = new Set();
  const enqueuedPrices = { ...(snapshot.enqueuedPrices || {}) };
  for (const op of ops) {
    if (op.op === 'enqueuePrice') { enqueuedPrices[op.productId] = op.cents; continue; }
    const at = where.get(op.productId);
    if (!at) continue;
    if (!copied.has(at.key)) { productsByReparto[at.key] = productsByReparto[at.key].slice(); copied.add(at.key); }
    const list = productsByReparto[at.key];
    list[at.index] = { ...list[at.index], ...op.patch };
  }
  return { ...snapshot, productsByReparto, enqueuedPrices, updatedAt: new Date(now).toISOString() };
}

// (c) the Ultimi cambi count and departments.
function ultimiCambi(snapshot, now) {
  const enqueued = snapshot.enqueuedPrices || {};
  let rows = 0;
  const repartos = new Set();
  for (const key of Object.keys(snapshot.productsByReparto)) {
    for (const p of snapshot.productsByReparto[key]) {
      if (isUltimiCambiRow(p, enqueued, now)) { rows++; repartos.add(key); }
    }
  }
  return { rows, repartos: repartos.size };
}

const t0 = performance.now();
const snapshot = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const ids = [];
for (const key of Object.keys(snapshot.productsByReparto)) for (const p of snapshot.productsByReparto[key]) ids.push(p.id);
const t1 = performance.now();
const listPendingPrices = new Map();
const raised = applyBulkPricePercent(snapshot, listPendingPrices, ids, PERCENT, NOW_MS);
const t2 = performance.now();
const sent = sendList(raised.snapshot, listPendingPrices, NOW_MS);
const t3 = performance.now();
const ultimi = ultimiCambi(sent.snapshot, NOW_MS);
const t4 = performance.now();
console.log(JSON.stringify({ peer: 'js-queue', ms: { readParse: t1 - t0, percent: t2 - t1, send: t3 - t2, ultimi: t4 - t3 },
  check: { applied: raised.applied, skippedEnqueued: raised.skippedEnqueued, sent: sent.sent, skipped: sent.skipped,
    errors: sent.errors, queue: Object.keys(sent.snapshot.enqueuedPrices || {}).length, listEdits: listPendingPrices.size,
    rows: ultimi.rows, repartos: ultimi.repartos } }));
