# The case runner shared by the lumaro-tool contract scripts. The sourcing
# script sets `tool`, `work` (a scratch directory) and `failures`.
# check NAME STDIN EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR ARGS...
# Outputs are compared exactly; "*" accepts any text; "~TEXT" asks the output to start with TEXT.
matches() {
  local actual=$1 want=$2
  [[ $want == "*" ]] && return 0
  [[ $want == "~"* ]] && { [[ $actual == "${want:1}"* ]]; return; }
  [[ $actual == "$want" ]]
}
check() {
  local name=$1 input=$2 status=$3 out=$4 err=$5
  shift 5
  local actual_out actual_err actual_status
  actual_out=$(printf '%s' "$input" | "$tool" "$@" 2>"$work/stderr")
  actual_status=$?
  actual_err=$(cat "$work/stderr")
  if [[ $actual_status != "$status" ]] || ! matches "$actual_out" "$out" || ! matches "$actual_err" "$err"; then
    printf 'FAIL %s\n  status %s (want %s)\n  stdout %s\n  want   %s\n  stderr %s\n  want   %s\n' \
      "$name" "$actual_status" "$status" "${actual_out:0:600}" "${out:0:600}" "$actual_err" "$err"
    failures=$((failures + 1))
  fi
}
