#!/usr/bin/env bash
# lumaro-tool table …, prices … and tags …: each case gives the expected exit
# status, the expected stdout (or, for status 1, the expected stderr) and the
# arguments. Input files are written to a temporary folder first.
set -u
tool=${1:?usage: table_cli_test.sh PATH-TO-lumaro-tool}
failures=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

check() {
  local want_status=$1 want=$2
  shift 2
  local out err status
  out=$("$tool" "$@" 2>"$dir/stderr")
  status=$?
  err=$(cat "$dir/stderr")
  if [[ $status -ne $want_status ]]; then
    echo "FAIL: $* → exit $status, expected $want_status ($err)" >&2
    failures=$((failures + 1))
  elif [[ $want_status -eq 0 && ( "$out" != "$want" || -n "$err" ) ]]; then
    echo "FAIL: $*" >&2
    echo "  got      $out $err" >&2
    echo "  expected $want" >&2
    failures=$((failures + 1))
  elif [[ $want_status -ne 0 && ( -n "$out" || "$err" != "$want" ) ]]; then
    echo "FAIL: $* → stdout '$out', stderr '$err', expected stderr '$want'" >&2
    failures=$((failures + 1))
  fi
}

# ---- input files ------------------------------------------------------------------
printf '\xef\xbb\xbfEAN;Descrizione;Prezzo;Categoria;Colore\r\n8001;Latte;1,99;Latticini;bianco\r\n\r\n8002;Pane;-1;;\r\nabc;"Uova ""bio""; 6";2;;\r\nABC;Uova;2,5;;\r\n' >"$dir/listino.csv"
printf 'code\n1001\n1002\n1001\nESL-35BWRY;1003\n1004,ESL-213BWRY\n' >"$dir/codici.txt"
printf 'modello;codice\nESL-35BWRY;1001\nESL-213BWRY;\nESL-35BWRY;1001\n' >"$dir/tipi.csv"
printf '{}' >"$dir/codici.json"
printf 'not a workbook' >"$dir/rotto.xlsx"
printf 'ean;nome\n' >"$dir/vuoto.pdf"
: >"$dir/senza-righe.csv"
printf 'EAN;Prezzo\n8.00123456789E+12;2,19\n8002;2,50\n8003;1\n9999;1\n;1\n' >"$dir/prezzi.csv"
printf 'EAN;Nome\n8001;Latte\n' >"$dir/senza-prezzo.csv"
cat >"$dir/negozio.json" <<'JSON'
{"storeId":"s1","plan":{"planWidth":100,"planHeight":100,"gondolas":[]},
 "repartos":[{"id":"latte","label":"Latte","icon":"x"}],
 "productsByReparto":{"latte":[{"id":"p1","name":"Latte","ean":"8001234567890","price":"1,99 €"},
   {"id":"p2","name":"Burro","ean":"8002","price":"2,50 €"},{"id":"p3","name":"Yogurt","ean":"8003","price":"0,99 €"}]},
 "eslTags":[{"id":"t1","eslCode":"E1","productId":"p1","deviceType":"ESL-35BWRY"}],"enqueuedPrices":{"p3":120}}
JSON
# A workbook with shared strings, a numeric barcode, a decimal price and a date.
/usr/bin/env python3 - "$dir/listino.xlsx" <<'PY'
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
parts = {
  "xl/workbook.xml": f'<workbook {ns} xmlns:r="{rel}"><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>',
  "xl/_rels/workbook.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>'
    f'<Relationship Id="rId2" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/>'
    f'<Relationship Id="rId3" Type="{rel}/styles" Target="styles.xml"/></Relationships>',
  "xl/sharedStrings.xml": f'<sst {ns}><si><t>ean</t></si><si><t>nome</t></si><si><t>prezzo</t></si>'
    '<si><t>dal</t></si><si><t> Latte </t></si></sst>',
  "xl/styles.xml": f'<styleSheet {ns}><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>',
  "xl/worksheets/sheet1.xml": f'<worksheet {ns}><sheetData>'
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>'
    '<row r="2"><c r="A2"><v>8001234567890</v></c><c r="B2" t="s"><v>4</v></c><c r="C2"><v>1.5</v></c><c r="D2" s="1"><v>45728</v></c></row>'
    '<row r="4"><c r="A4"><v>8001234567891</v></c><c r="B4" t="b"><v>1</v></c><c r="C4"><v>1.999</v></c></row>'
    '</sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
PY

# ---- table --------------------------------------------------------------------------
check 0 '{"headers":["EAN","Descrizione","Prezzo","Categoria","Colore"],"rows":[{"EAN":"8001","Descrizione":"Latte","Prezzo":"1,99","Categoria":"Latticini","Colore":"bianco"},{"EAN":"8002","Descrizione":"Pane","Prezzo":"-1","Categoria":"","Colore":""},{"EAN":"abc","Descrizione":"Uova \"bio\"; 6","Prezzo":"2","Categoria":"","Colore":""},{"EAN":"ABC","Descrizione":"Uova","Prezzo":"2,5","Categoria":"","Colore":""}]}' \
  table read "$dir/listino.csv"
check 0 '{"headers":["ean","nome","prezzo","dal"],"rows":[{"ean":"8001234567890","nome":"Latte","prezzo":"1.5","dal":"2025-03-12T00:00:00.000Z"},{"ean":"8001234567891","nome":"true","prezzo":"1.999","dal":""}]}' \
  table read "$dir/listino.xlsx"
check 0 '{"headers":[],"rows":[]}' table read "$dir/senza-righe.csv"
check 0 '{"mapping":[{"source":"EAN","target":"ean","attributeKey":null,"included":true},{"source":"Descrizione","target":"name","attributeKey":null,"included":true},{"source":"Prezzo","target":"price","attributeKey":null,"included":true},{"source":"Categoria","target":"reparto_label","attributeKey":null,"included":true},{"source":"Colore","target":null,"attributeKey":"colore","included":true}],"products":[{"ean":"8001","name":"Latte","price":"1,99 €","repartoLabel":"Latticini","attributes":{"colore":"bianco"}},{"ean":"ABC","name":"Uova","price":"2,50 €"}],"invalidCount":1,"duplicateCount":1,"rejectedRows":[{"rowIndex":1,"reason":"price_negative","value":"-1"}]}' \
  table map "$dir/listino.csv"
check 0 '{"mapping":[{"source":"ean","target":"ean","attributeKey":null,"included":true},{"source":"nome","target":"name","attributeKey":null,"included":true},{"source":"prezzo","target":"price","attributeKey":null,"included":true},{"source":"dal","target":null,"attributeKey":"dal","included":true}],"products":[{"ean":"8001234567890","name":"Latte","price":"1,50 €","attributes":{"dal":"2025-03-12T00:00:00.000Z"}},{"ean":"8001234567891","name":"true","price":"1999,00 €"}],"invalidCount":0,"duplicateCount":0,"rejectedRows":[]}' \
  table map "$dir/listino.xlsx"
check 1 'Formato non supportato' table read "$dir/vuoto.pdf"
check 1 'Formato non supportato' table map "$dir/vuoto.pdf"
check 1 'Impossibile leggere il file' table read "$dir/rotto.xlsx"
check 1 'Impossibile leggere il file' table read "$dir/manca.csv"
check 1 'usage: lumaro-tool table read FILE' table read
check 1 'usage: lumaro-tool table map FILE' table map a.csv b.csv

# ---- prices -------------------------------------------------------------------------
check 0 '{"rows":[{"id":"p1","productId":"p1","name":"Latte","ean":"8001234567890","currentPrice":"1,99 €","newPrice":"2,19 €","newCents":219,"hasEsl":true,"repartoId":"latte"}],"rejected":[{"rowIndex":1,"reason":"unchanged_price","ean":"8002"},{"rowIndex":2,"reason":"already_enqueued","ean":"8003"},{"rowIndex":3,"reason":"unknown_ean","ean":"9999"},{"rowIndex":4,"reason":"missing_ean"}],"hint":"4 righe fuori anteprima: 1 prezzo già uguale al catalogo · 1 EAN non trovato in catalogo · 1 già in coda · 1 riga incompleta"}' \
  prices preview "$dir/negozio.json" "$dir/prezzi.csv"
check 1 'Il file deve includere colonne ean e prezzo' prices preview "$dir/negozio.json" "$dir/senza-prezzo.csv"
check 1 'File senza intestazioni' prices preview "$dir/negozio.json" "$dir/senza-righe.csv"
check 1 'Formato non supportato. Usa .csv o .xlsx' prices preview "$dir/negozio.json" "$dir/codici.txt"
check 1 'Impossibile leggere il file' prices preview "$dir/negozio.json" "$dir/rotto.xlsx"
check 1 'Snapshot negozio non valido' prices preview "$dir/codici.json" "$dir/prezzi.csv"

# ---- tags ---------------------------------------------------------------------------
check 0 '{"preview":[{"source":"4 codici","target":"Tag code"}],"tags":[{"tagType":"ESL-35BWRY","eslCode":"1001"},{"tagType":"ESL-35BWRY","eslCode":"1002"},{"tagType":"ESL-35BWRY","eslCode":"1003"},{"tagType":"ESL-35BWRY","eslCode":"1004"}],"invalidCount":0,"duplicateInFileCount":1}' \
  tags parse "$dir/codici.txt" --type ESL-35BWRY
check 0 '{"preview":[{"source":"modello","target":"Tag type"},{"source":"codice","target":"Tag code"}],"tags":[{"tagType":"ESL-35BWRY","eslCode":"1001"}],"invalidCount":1,"duplicateInFileCount":1}' \
  tags parse "$dir/tipi.csv"
check 0 '{"preview":[],"tags":[],"invalidCount":0,"duplicateInFileCount":0}' tags parse "$dir/codici.txt" --type ' '
check 1 'Formato non ancora supportato' tags parse "$dir/codici.json"
check 1 'Formato non supportato. Usa .csv, .json, .xls o .txt' tags parse "$dir/listino.xlsx"
check 1 'Impossibile leggere il file' tags parse "$dir/manca.txt"
check 1 'usage: lumaro-tool tags parse FILE [--type T]' tags parse

if [[ $failures -ne 0 ]]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "all cases passed"
