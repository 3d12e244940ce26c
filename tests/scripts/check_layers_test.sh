#!/usr/bin/env bash
# The layer check on small planted trees: a downward include passes; an include that reaches a
# layer above, one into a peer folder and a library header outside outside/ each fail, naming
# the file and line. Then the real tree must pass.
set -u
check="$1/scripts/check-layers"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failures=0

# plant ROOT FILE LINE: writes FILE under ROOT holding the one include LINE.
plant() { mkdir -p "$(dirname "$1/$2")"; printf '%s\n' "$3" > "$1/$2"; }

expect() {  # expect NAME WANT_STATUS WANT_TEXT ROOT
  out=$("$check" "$4" 2>&1); status=$?
  if [ "$status" -ne "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL $1: status $status, output: $out"; failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

plant "$work/down" run/tavir.cc '#include "methods/calc_pago.h"'
plant "$work/down" methods/calc_pago.h '#include "state/run_state.h"'
expect "downward includes pass" 0 "" "$work/down"

plant "$work/up" methods/calc_pago.cc '#include "run/tavir.h"'
expect "a back-include fails" 1 "methods/calc_pago.cc:1: #include \"run/tavir.h\": methods/ may not use run/" "$work/up"

plant "$work/peer" output/novelty_writer.cc '#include "methods/calc_pago.h"'
expect "a peer include fails" 1 "output/ may not use its peer methods/" "$work/peer"

plant "$work/inside" outside/db/schema.cc '#include "outside/report/report.h"'
expect "a peer inside outside/ fails" 1 "outside/db/ may not use its peer outside/report/" "$work/inside"

plant "$work/lib" run/tavir.cc '#include <sqlite3.h>'
expect "a library outside outside/ fails" 1 "the library sqlite3.h belongs in outside/db" "$work/lib"

expect "the tree keeps its layers" 0 "" "$1"
exit $((failures > 0))
