'use strict';
// JavaScript peer of bench_product_list: the product list's rows written
// plainly, as a JavaScript client would: each product's text built once with
// toLowerCase (name, brand, EAN, internal code, bound label's code,
// department label, joined by single spaces), then every filter a scan of
// those texts with includes, after the Ultimi cambi rule when that mode is
// on. Prices are compared by the peers' store.js.
//
//   node js_product_list.js PEERS_DIR SNAPSHOT
//
// PEERS_DIR is a copy of ../shared/peers (for js/store.js). The local
// calendar is the process's time zone (TZ). Prints one JSON line: the step
// times and the figures bench_product_list prints.
const fs = require('fs');
const path = require('path');
const { parsePriceStrict } = require(path.join(process.argv[2], 'js', 'store.js'));

const NOW_MS = 1741780800000; // "now" of the generated stores
const PASSES = 7;
// Kept the same as QUERIES in product_list_bench.cpp.
const QUERIES = [
  { name: 'common', search: 'integrale', ultimiCambi: false },
  { name: 'ean', search: '5918095', ultimiCambi: false },
  { name: 'reparto', search: ' Pescheria ', ultimiCambi: false },
  { name: 'accented', search: 'BONTÀ', ultimiCambi: false },
  { name: 'nonsense', search: 'zqxwv', ultimiCambi: false },
  { name: 'ultimi', search: '', ultimiCambi: true },
];

// ---- Ultimi cambi ----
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
function sameLocalDate(a, b) {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}
function isWithinUltimiCambiWindow(iso, now) {
  if (!iso) return false;
  const t = Date.parse(iso);
  if (Number.isNaN(t) || t > now) return false;
  return sameLocalDate(new Date(t), new Date(now));
}
const isUltimiCambiRow = (p, enqueued, now) =>
  Object.prototype.hasOwnProperty.call(enqueued, p.id) ||
  (isWithinUltimiCambiWindow(p.priceChangedAt, now) && !pricesAreEqual(p.price, p.priceOriginal ?? p.price));

// ---- the list ----
// Every product in store order with its text.
function listProducts(snapshot) {
  const repartoById = new Map();
  for (const r of snapshot.repartos || []) if (!repartoById.has(r.id)) repartoById.set(r.id, r);
  const tagByProduct = new Map();
  for (const t of snapshot.eslTags || []) if (t.productId && !tagByProduct.has(t.productId)) tagByProduct.set(t.productId, t);
  const products = [];
  const texts = [];
  for (const key of Object.keys(snapshot.productsByReparto || {})) {
    const reparto = repartoById.get(key);
    const repartoLabel = reparto && reparto.label ? reparto.label : key;
    for (const p of snapshot.productsByReparto[key]) {
      const tag = tagByProduct.get(p.id);
      products.push(p);
      texts.push([p.name ?? '', p.brand ?? '', p.ean ?? '', p.internalCode ?? '', tag ? tag.eslCode ?? '' : '',
        repartoLabel].join(' ').toLowerCase());
    }
  }
  return { products, texts };
}

function visibleRows(list, enqueued, filter, now) {
  const key = filter.search.trim().toLowerCase();
  const rows = [];
  for (let i = 0; i < list.products.length; i++) {
    if (filter.ultimiCambi && !isUltimiCambiRow(list.products[i], enqueued, now)) continue;
    if (key !== '' && !list.texts[i].includes(key)) continue;
    rows.push(i);
  }
  return rows;
}

// FNV-1a (32 bits) over the rows' product ids as UTF-8, each followed by '\n'.
function idsHash(list, rows) {
  let hash = 2166136261;
  const add = (byte) => { hash = Math.imul(hash ^ byte, 16777619) >>> 0; };
  for (const i of rows) {
    for (const byte of Buffer.from(list.products[i].id, 'utf8')) add(byte);
    add(10);
  }
  return hash >>> 0;
}

// This process's processor time (every thread's: the collector's and the compiler's too).
const cpuMs = () => { const u = process.cpuUsage(); return (u.user + u.system) / 1000; };
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  const mid = v.length >> 1;
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
};

const t0 = performance.now();
const snapshot = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const t1 = performance.now();
const c1 = cpuMs();
const list = listProducts(snapshot);
const t2 = performance.now();
const textsCpu = cpuMs() - c1;
const enqueued = snapshot.enqueuedPrices || {};
const rows = [];
const queryMs = QUERIES.map(() => []);
const passMs = [];
const passCpuMs = [];
for (let pass = 0; pass < PASSES; pass++) {
  const passStart = performance.now();
  const passCpuStart = cpuMs();
  QUERIES.forEach((query, q) => {
    const at = performance.now();
    rows[q] = visibleRows(list, enqueued, query, NOW_MS);
    queryMs[q].push(performance.now() - at);
  });
  passMs.push(performance.now() - passStart);
  passCpuMs.push(cpuMs() - passCpuStart);
}

const round2 = (v) => Math.round(v * 100) / 100;
const perQuery = {};
const check = { products: String(list.products.length) };
QUERIES.forEach((query, q) => {
  perQuery[query.name] = round2(median(queryMs[q]));
  check[query.name] = `${rows[q].length}/${idsHash(list, rows[q]).toString(16).padStart(8, '0')}`;
});
console.log(JSON.stringify({ peer: 'js-list',
  ms: { readParse: round2(t1 - t0), texts: round2(t2 - t1), match: round2(median(passMs)), firstMatch: round2(passMs[0]),
    textsCpu: round2(textsCpu), matchCpu: round2(median(passCpuMs)) },
  queryMs: perQuery, check }));
