#!/usr/bin/env bash
# Every code check over a configured and built build tree (arg 1): qmllint,
# then clang-tidy. Both run; either one's finding fails the run.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
status=0
"$here/check-qml.sh" "$@" || status=1
"$here/check-tidy.sh" "$@" || status=1
exit $status
