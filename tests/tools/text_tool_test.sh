#!/usr/bin/env bash
# qel convert / upper / lower against iconv and against themselves: outputs, exit codes and
# the error line for malformed input.
set -uo pipefail
qel=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
passed=0 failed=0
check() { if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $*"; fi; }

printf 'Gr\xc3\xbc\xc3\x9fe, \xe2\x82\xac5 \xf0\x9f\x98\x80 na\xc3\xafve\n' > "$dir/in.txt"
# code:iconv-name pairs the tool must agree with
for pair in 9:UTF-16BE 5:UTF-16LE 10:UTF-32BE 6:UTF-32LE; do
  code=${pair%%:*} name=${pair#*:}
  "$qel" convert --from 4 --to "$code" "$dir/in.txt" "$dir/out.$code"
  check [ $? -eq 0 ]
  iconv -f UTF-8 -t "$name" "$dir/in.txt" > "$dir/ref.$code"
  check cmp -s "$dir/out.$code" "$dir/ref.$code"
  # and back again through stdin/stdout
  "$qel" convert --from "$code" --to 4 < "$dir/out.$code" > "$dir/back.$code"
  check cmp -s "$dir/back.$code" "$dir/in.txt"
done

# Single-byte pages on text they can carry.
printf 'caf\xc3\xa9 \xc3\x87a \xc2\xb1\n' > "$dir/latin.txt"
for pair in 0:CP1252 1:ISO-8859-1 2:CP437; do
  code=${pair%%:*} name=${pair#*:}
  "$qel" convert --from 4 --to "$code" "$dir/latin.txt" > "$dir/out.$code"
  iconv -f UTF-8 -t "$name" "$dir/latin.txt" > "$dir/ref.$code"
  check cmp -s "$dir/out.$code" "$dir/ref.$code"
done

# Case mapping.
check [ "$(printf 'stra\xc3\x9fe \xc3\xa9t\xc3\xa9' | "$qel" upper)" = "$(printf 'STRA\xc3\x9fE \xc3\x89T\xc3\x89')" ]
check [ "$(printf '\xc3\x89COLE' | "$qel" lower)" = "$(printf '\xc3\xa9cole')" ]
check [ "$(printf 'abc' | "$qel" upper --encoding 9 2>/dev/null; echo "rc=$?")" = "rc=1" ]

# Failures: clear message with the code, exit status 1; usage errors 2.
msg=$(printf '\xc0\x80' | "$qel" convert --from 4 --to 9 2>&1 >/dev/null)
check [ $? -eq 1 ]
check grep -q '0xE0010045 QEL_E_MALFORMED' <<<"$msg"
msg=$(printf 'x' | "$qel" convert --from 3 --to 4 2>&1 >/dev/null)
check grep -q '0xE001003C' <<<"$msg"
"$qel" convert --from 4 < /dev/null > /dev/null 2>&1
check [ $? -eq 2 ]
"$qel" convert --from x --to 4 < /dev/null > /dev/null 2>&1
check [ $? -eq 2 ]

echo "text tool: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
