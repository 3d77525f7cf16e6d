#!/usr/bin/env bash
# The qel host's crypto commands against the openssl tool: digests, signatures both ways for
# each digest, the regex listing and a Blowfish round trip. Usage: crypto_cli_test.sh QEL
set -euo pipefail
qel=$1
command -v openssl >/dev/null || { echo "openssl not installed: skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
check() { # check WHAT COMMAND...: the command must succeed
  if ! "${@:2}" >/dev/null 2>&1; then echo "FAIL: $1"; fail=1; fi
}
refuse() { # refuse WHAT COMMAND...: the command must fail
  if "${@:2}" >/dev/null 2>&1; then echo "FAIL: $1 (accepted)"; fail=1; fi
}

head -c 300000 /dev/urandom > data
cp data tampered && printf 'x' >> tampered
openssl genrsa -out key.pem 2048 2>/dev/null
openssl rsa -in key.pem -pubout -out pub.pem 2>/dev/null

for d in sha1 sha256 sha512; do
  ours=$("$qel" hash --$d data | cut -d' ' -f1)
  theirs=$(openssl dgst -$d -r data | cut -d' ' -f1)
  [ "$ours" = "$theirs" ] || { echo "FAIL: hash --$d: $ours != $theirs"; fail=1; }

  "$qel" sign --key key.pem --$d data > ours.sig
  check "openssl verifies qel's $d signature" openssl dgst -$d -verify pub.pem -signature ours.sig data
  openssl dgst -$d -sign key.pem -out theirs.sig data
  check "qel verifies openssl's $d signature (public key)" "$qel" verify --key pub.pem --sig theirs.sig data
  check "qel verifies openssl's $d signature (private key file)" "$qel" verify --key key.pem --sig theirs.sig data
  refuse "qel verify of tampered data ($d)" "$qel" verify --key pub.pem --sig theirs.sig tampered
done
crc=$("$qel" hash --crc32 data | cut -d' ' -f1)
[ "$crc" = "$(python3 -c 'import sys,zlib;print("%08x"%zlib.crc32(open("data","rb").read()))')" ] ||
  { echo "FAIL: hash --crc32"; fail=1; }

printf 'start 2024-01-31\nnone\r\nend 1999-12-01 x\n' > lines
expected=$'1: start 2024-01-31\n  group 0: 6-16\n  group 1: 6-10\n3: end 1999-12-01 x\n  group 0: 4-14\n  group 1: 4-8'
got=$("$qel" regex '(\d{4})-\d\d-\d\d' lines)
[ "$got" = "$expected" ] || { echo "FAIL: regex listing:"; echo "$got"; fail=1; }
[ "$("$qel" regex -i -x 'NONE' lines)" = $'2: none\n  group 0: 0-4' ] || { echo "FAIL: regex -i -x"; fail=1; }
refuse "regex with a property escape" "$qel" regex '\p{L}' lines

head -c 4096 /dev/urandom > plain
"$qel" blowfish -e --key 00112233445566778899aabbccddeeff < plain > cipher
"$qel" blowfish -d --key 00112233445566778899aabbccddeeff < cipher > back
cmp -s plain back || { echo "FAIL: blowfish round trip"; fail=1; }
# The same cipher as openssl's bf-ecb once each 4-byte half is byte-reversed (a 16-byte
# key, the length openssl's -K takes for bf-ecb).
python3 - <<'PY' || fail=1
import subprocess
def rev(b): return b''.join(b[i:i+4][::-1] for i in range(0, len(b), 4))
plain = open('plain', 'rb').read()
theirs = subprocess.run(['openssl', 'enc', '-bf-ecb', '-nopad', '-K', '00112233445566778899aabbccddeeff',
                         '-provider', 'legacy', '-provider', 'default'],
                        input=rev(plain), capture_output=True)
if theirs.returncode != 0:
    print('openssl bf-ecb unavailable: comparison skipped')
elif rev(theirs.stdout) != open('cipher', 'rb').read():
    print('FAIL: blowfish differs from openssl bf-ecb'); raise SystemExit(1)
PY
refuse "blowfish with a 3-byte key" "$qel" blowfish -e --key 001122

[ $fail -eq 0 ] && echo "crypto cli: all passed"
exit $fail
