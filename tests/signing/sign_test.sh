#!/usr/bin/env bash
# Signing SETUP.EXE as a publisher does: paypack -s, then scripts/sign.sh with
# a throwaway certificate; osslsigncode verifies the signature. Then what can
# go wrong: a wrong password leaves nothing, and paypack -s on a signed file
# drops the signature and says so.
#   sign_test.sh PAYPACK GAME_EXE
set -euo pipefail
paypack=$1 game=$2
here=$(cd "$(dirname "$0")" && pwd)
sign="$here/../../scripts/sign.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$here/throwaway_cert.sh" "$work/cert"
cd "$work"
"$paypack" -s -q "$game" SETUP.EXE
cp SETUP.EXE unsigned.exe

bash "$sign" --pfx cert/cert.p12 --password-file cert/pass.txt --name "Torvelin update" SETUP.EXE
verify=$(osslsigncode verify -CAfile cert/cert.pem -in SETUP.EXE 2>&1) || fail "verify: $verify"
grep -q "Signature verification: ok" <<<"$verify" || fail "no good signature: $verify"
# Signing appends the certificate table and changes nothing before it but
# the header's checksum and certificate entry.
size=$(stat -c %s unsigned.exe)
[ "$(stat -c %s SETUP.EXE)" -gt "$size" ] || fail "the signed file is not larger"
diffs=$( (cmp -l <(head -c "$size" SETUP.EXE) unsigned.exe || true) | wc -l)
[ "$diffs" -le 16 ] || fail "signing changed $diffs bytes of the unsigned part"
echo "signed and verified; $diffs header bytes differ before the certificate table"

# A wrong password: exit 1, one line, OUT not written.
echo wrong >badpass.txt
if out=$(bash "$sign" --pfx cert/cert.p12 --password-file badpass.txt unsigned.exe bad.exe 2>&1); then
  fail "signed with a wrong password"
fi
[ ! -e bad.exe ] || fail "bad.exe written"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "not one line: $out"
grep -q "the password in badpass.txt does not open cert/cert.p12$" <<<"$out" || fail "does not say why: $out"
ls -A | grep -q '^\.sign\.' && fail "temporary file left"

# paypack -s on a signed stub: the note, and an output without a signature.
note=$("$paypack" -s --stub SETUP.EXE "$game" again.exe 2>&1)
grep -q "^paypack: note: the stub was signed; its signature was dropped (sign again.exe after packing)$" <<<"$note" \
  || fail "no note: $note"
if osslsigncode verify -CAfile cert/cert.pem -in again.exe >/dev/null 2>&1; then fail "again.exe still verifies"; fi
cmp -s again.exe unsigned.exe || fail "dropping the signature did not give the unsigned file back"
echo "paypack -s dropped the signature and said so"
