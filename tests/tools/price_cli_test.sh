#!/usr/bin/env bash
# lumaro-tool price …: each case gives the expected exit status, the expected
# stdout (ignored when the status is 1: errors print to stderr only) and the arguments.
set -u
tool=${1:?usage: price_cli_test.sh PATH-TO-lumaro-tool}
failures=0

check() {
  local want_status=$1 want_out=$2
  shift 2
  local out err status
  err=$(mktemp)
  out=$("$tool" "$@" 2>"$err")
  status=$?
  if [[ $status -ne $want_status ]]; then
    echo "FAIL: $* → exit $status, expected $want_status" >&2
    failures=$((failures + 1))
  elif [[ $want_status -eq 0 && "$out" != "$want_out" ]]; then
    echo "FAIL: $* → '$out', expected '$want_out'" >&2
    failures=$((failures + 1))
  elif [[ $want_status -eq 0 && -s "$err" ]]; then
    echo "FAIL: $* wrote to stderr: $(cat "$err")" >&2
    failures=$((failures + 1))
  elif [[ $want_status -ne 0 && ( -n "$out" || ! -s "$err" ) ]]; then
    echo "FAIL: $* should fail with a message on stderr only" >&2
    failures=$((failures + 1))
  fi
  rm -f "$err"
}

nbsp=$'\u00a0'
nnbsp=$'\u202f'

#     status  stdout                                  arguments
check 0 '{"ok":true,"cents":349}'                      price parse '3,49 €'
check 0 '{"ok":true,"cents":123450}'                   price parse "1${nnbsp}234,50${nbsp}€"
check 0 '{"ok":true,"cents":123400}'                   price parse '1.234'
check 0 '{"ok":true,"cents":123}'                      price parse '1.23'
check 0 '{"ok":true,"cents":99999999999}'              price parse '999.999.999,99'
check 0 '{"ok":false,"reason":"empty"}'                price parse '€'
check 0 '{"ok":false,"reason":"empty"}'                price parse ''
check 0 '{"ok":false,"reason":"negative"}'             price parse '-1,00'
check 0 '{"ok":false,"reason":"malformed"}'            price parse '3,499'
check 0 '{"ok":false,"reason":"out_of_range"}'         price parse '1.000.000.000,00'
check 0 '"0,05 €"'                                     price format 5
check 0 '"1234,56 €"'                                  price format 123456
check 0 '"0,00 €"'                                     price format 0
check 1 ''                                             price format -1
check 1 ''                                             price format 3.5
check 1 ''                                             price format abc
check 1 ''                                             price format ''
check 1 ''                                             price format 99999999999999999999999
check 0 '"3,84 €"'                                     price percent '3,49 €' 10
check 0 '"8,75 €"'                                     price percent '10,00' -12.5
check 0 '"2,00 €"'                                     price percent '2,00 €' 0
check 0 '"0,00 €"'                                     price percent abc 10
check 0 '"0,00 €"'                                     price percent '5,00' -150
check 0 '"5,50 €"'                                     price percent '5,00' +10
check 1 ''                                             price percent '5,00' ten
check 1 ''                                             price percent '5,00' inf
check 0 'true'                                         price equal '3,5' '3,50 €'
check 0 'true'                                         price equal '3.50' "3${nbsp},5"
check 0 'false'                                        price equal '3,49' '3,50'
check 0 'false'                                        price equal '1000000000' '10.000.000,00'
check 1 ''                                             price
check 1 ''                                             price parse
check 1 ''                                             price parse 1 2
check 1 ''                                             price equal 1
check 1 ''                                             price round 1

if [[ $failures -ne 0 ]]; then
  echo "$failures price command case(s) failed" >&2
  exit 1
fi
