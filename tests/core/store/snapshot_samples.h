// Snapshot texts shared by the snapshot tests.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumaro::store::samples {

// 2026-01-01T00:00:00Z: the clock of the snapshot tests.
inline constexpr std::int64_t NOW_MS = 1'767'225'600'000;
// The same instant as NOW_MS, written with milliseconds and a Z for UTC: 1,767,225,600,000 ms are
// exactly 20,454 days of 86,400,000 ms after the start of 1970. Nothing ties the two constants
// together, so change both or neither. The updatedAt of both samples lies earlier than this clock,
// so a time kept from the input can be told from one taken from the clock.
inline constexpr std::string_view NOW_ISO = "2026-01-01T00:00:00.000Z";

// A stored snapshot of an early version: legacy names everywhere, members of
// the wrong kind, members the program does not know, a number a double cannot
// hold exactly, members out of order.
inline constexpr std::string_view LEGACY_SNAPSHOT = R"json({
  "updatedAt": "2025-05-01T08:00:00.000Z",
  "storeId": "5b1c2d3e-0000-4000-8000-000000000001",
  "storeName": "Bottega",
  "version": 0,
  "templateId": 900,
  "plan": {
    "planSource": "legacy-seed",
    "gondolas": [
      {"id": "gond-1", "type": "gondola", "cx": 100, "cy": 50.25, "width": 120, "rotation": 1.5707963267948966,
       "category": "bakery", "shelves": 4},
      {"id": "gond-2", "type": "isola", "cx": 523705588974.33997, "cy": 1e-7, "width": 40,
       "repartoId": "dairy", "category": "old"},
      {"id": "gond-3", "type": "wall", "cx": 0, "cy": 0, "width": 960}
    ],
    "doors": [{"id": "d1", "wall": "s", "offset": 403.7}],
    "floorColor": "#eeeeee"
  },
  "categories": [
    {"id": "", "label": "Nessun reparto", "icon": "📍"},
    {"id": "bakery", "label": "Panetteria", "icon": "🥖", "color": "#c08040"},
    {"label": "Senza id", "id": 7}
  ],
  "productsByCategory": {
    "bakery": [
      {"id": "p1", "name": "PANE", "ean": 8001234567890, "price": "1,99 €", "img": "", "stock": 12},
      {"name": "FOCACCIA", "ean": "8001234567891", "price": 2.49, "priceType": "sale",
       "preferredDeviceType": "  ESL-29BWR ", "attributes": {}},
      "not a product",
      {"id": "p3", "name": "GRISSINI", "price": "0,99 €", "priceOriginal": "1,09 €", "priceChangedAt": "",
       "priceType": "promo", "attributes": {"origine": "Italia", "peso": 250}}
    ],
    "dairy": {"not": "a list"},
    "": []
  },
  "eslTags": [
    {"productId": "p1", "id": "tag-1", "eslCode": "ESL-0001", "deviceType": "ESL-35BWRY", "template": "Quendel Design",
     "battery": 87},
    {"id": "tag-2", "eslCode": 1042, "productId": null},
    {"id": "tag-3", "eslCode": "ESL-0003"},
    42
  ],
  "designTemplates": {"not": "a list"},
  "deviceProfiles": [
    {"tagType": "ESL-35BWRY", "width": 384, "height": 184},
    {"tagType": " ESL-29BWR ", "width": 296, "height": 128, "colorMode": "bwr", "bpp": "2",
     "packetHeader": ["0x1A", "12", 1.5, true, null, "abc", [1], 7], "safeMarginPx": 4.5, "vendor": "x"},
    {"tagType": "ESL-00", "width": 0, "height": 10},
    {"tagType": "   ", "width": 10, "height": 10},
    "ESL-99"
  ],
  "eslTemplates": [
    {"id": "tpl-1", "name": "Quendel Design", "armorId": 12},
    {"id": "tpl-2", "name": "  Promo  ", "tagType": " ESL-29BWR ", "layout": {"rows": 2}},
    {"name": "Lumaro-ESL35", "externalTemplateId": 5, "armorId": 6}
  ],
  "enqueuedPrices": {"p1": 349.6, "p2": "1,29 €", "p3": true, "p4": -0.5, "p5": "abc"},
  "customerNotes": "dropped"
})json";

// A current snapshot: the shape the program writes.
inline constexpr std::string_view CURRENT_SNAPSHOT = R"json({"version":1,"storeId":"5b1c2d3e-0000-4000-8000-000000000002","storeName":"Market Centro","storePlan":"Piano terra","storeAvatarUrl":"https://img.example.com/logo.png","templateId":815,"plan":{"version":1,"planSource":"svg-import@1","planWidth":1200,"planHeight":800,"gondolas":[{"id":"g1","type":"gondola","cx":140,"cy":200,"width":120,"depth":24,"rotation":0,"elevation":2,"label":"Frutta","icon":"🍎","repartoId":"rep-frutta","fixture":"scaffale","side":"invert"}],"doors":[{"id":"door-1","wall":"s","offset":600}]},"repartos":[{"id":"","label":"Nessun reparto","icon":"📍"},{"id":"rep-frutta","label":"Frutta","icon":"🍎"}],"productsByReparto":{"":[],"rep-frutta":[{"id":"prod-1","name":"MELE","ean":"8000000000011","price":"2,49 €","img":"https://img.example.com/p/1.webp","brand":"Val di Non","internalCode":"A001","priceOriginal":"2,29 €","priceChangedAt":"2025-03-01T10:00:00.000Z","preferredDeviceType":"ESL-29BWR","priceType":"promo","attributes":{"origine":"Italia"}},{"id":"prod-2","name":"PERE","ean":"8000000000028","price":"1,99 €","img":"","priceOriginal":"1,99 €"}]},"eslTags":[{"id":"tag-1","eslCode":"E1","productId":"prod-1","deviceType":"ESL-29BWR","template":"Promo 29","designTemplateId":"dsg-1","layoutKey":"promo-29"},{"id":"tag-2","eslCode":"E2","productId":null,"deviceType":"ESL-35BWRY","template":"ESL-35 Product"}],"designTemplates":[{"id":"dsg-1","name":"Promo 29","tagType":"ESL-29BWR","role":"custom","layoutKey":"promo-29","form":{"fields":[{"key":"origine","label":"Origine","type":"text"}]},"scale":0.75}],"deviceProfiles":[{"tagType":"ESL-29BWR","width":296,"height":128,"colorMode":"bwr","bpp":2,"scanOrder":"columnUp","bitOrder":"msbFirst","packetHeader":[1,2,0,16],"bleWriteService":"0000fef0-0000-1000-8000-00805f9b34fb","safeMarginPx":8}],"eslTemplates":[{"id":"tpl-1","name":"ESL-35 Product","externalTemplateId":815,"tagType":"ESL-35BWRY"}],"enqueuedPrices":{"prod-1":249},"updatedAt":"2025-03-12T12:00:00.000Z"})json";

}  // namespace lumaro::store::samples
