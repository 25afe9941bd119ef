#!/usr/bin/env bash
# Signing SETUP.EXE with a key that never leaves its token, as a publisher with
# a hardware token or cloud HSM does: paypack -s, then scripts/sign.sh through
# the token's PKCS#11 module; here SoftHSM's, with a throwaway token in WORK
# (inside the build tree). The signature verifies, and the PIN reaches the
# token from its file, never on osslsigncode's command line. Then each thing a
# publisher can get wrong: one line, its exit status, and no output file.
#   sign_token_test.sh PAYPACK GAME_EXE MODULE WORK
set -euo pipefail
paypack=$1 game=$2 module=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
sign="$here/../../scripts/sign.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"
bash "$here/throwaway_token.sh" token "$module"
export SOFTHSM2_CONF=$PWD/token/softhsm2.conf
uri=$(cat token/key-uri.txt)
"$paypack" -s -q "$game" unsigned.exe

# osslsigncode's arguments as it got them, one a line: a stand-in first on
# PATH writes them down and runs the real one.
mkdir bin
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/argv.txt"\nexec "%s" "$@"\n' "$PWD" "$(command -v osslsigncode)" \
  >bin/osslsigncode
chmod +x bin/osslsigncode
PATH=$PWD/bin:$PATH bash "$here/token_sign.sh" token "$module" unsigned.exe SETUP.EXE --name "Torvelin update"
verify=$(osslsigncode verify -CAfile token/cert.pem -in SETUP.EXE 2>&1) || fail "verify: $verify"
grep -q "Signature verification: ok" <<<"$verify" || fail "no good signature: $verify"
grep -qx -- "-pkcs11module" argv.txt || fail "osslsigncode did not sign through the module: $(cat argv.txt)"
if grep -qF -- "$(head -1 token/pin.txt)" argv.txt; then fail "the PIN was on osslsigncode's command line"; fi
echo "signed through the token and verified; the PIN was not on osslsigncode's command line"

# STATUS PATTERN [NAME=VALUE ...] -- sign.sh's options: the way sign.sh fails.
# Without a terminal (setsid), as where nobody could type a PIN.
expect_failure() {
  local status=$1 pattern=$2 env=() out rc=0
  shift 2
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  out=$(env "${env[@]}" setsid -w bash "$sign" "$@" unsigned.exe bad.exe 2>&1) || rc=$?
  [ "$rc" -eq "$status" ] || fail "exit status $rc, not $status: $out"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "not one line: $out"
  grep -qE -- "$pattern" <<<"$out" || fail "does not say /$pattern/: $out"
  [ ! -e bad.exe ] || fail "bad.exe written: $out"
  if ls -A | grep -q '^\.sign\.'; then fail "temporary file left: $out"; fi
  echo "  $out"
}
: >notamodule.so
bash "$here/throwaway_cert.sh" other
echo "wrong-pin" >badpin.txt
mkdir noengines
module_=(--pkcs11-module "$module") key_=(--key "$uri") cert_=(--cert token/cert.pem) pin_=(--pin-file token/pin.txt)

expect_failure 1 "cannot load the PKCS#11 module $PWD/missing\.so: cannot open shared object file" \
  -- --pkcs11-module "$PWD/missing.so" "${key_[@]}" "${cert_[@]}" "${pin_[@]}"
expect_failure 1 "cannot load the PKCS#11 module $PWD/notamodule\.so: .+" \
  -- --pkcs11-module "$PWD/notamodule.so" "${key_[@]}" "${cert_[@]}" "${pin_[@]}"
expect_failure 1 "OpenSSL's PKCS#11 engine is missing \(apt-get install libengine-pkcs11-openssl\)" \
  OPENSSL_ENGINES="$PWD/noengines" -- "${module_[@]}" "${key_[@]}" "${cert_[@]}" "${pin_[@]}"
expect_failure 1 "no private key matches pkcs11:.*object=No%20such%20key.* on the token" \
  -- "${module_[@]}" --key "$(sed 's/object=[^;]*/object=No%20such%20key/' <<<"$uri")" "${cert_[@]}" "${pin_[@]}"
expect_failure 1 "no private key matches pkcs11:.*token=No%20such%20token.* on the token" \
  -- "${module_[@]}" --key "$(sed 's/token=[^;]*/token=No%20such%20token/' <<<"$uri")" "${cert_[@]}" "${pin_[@]}"
expect_failure 1 "the token refused the PIN in badpin\.txt \(PIN incorrect\)$" \
  -- "${module_[@]}" "${key_[@]}" "${cert_[@]}" --pin-file badpin.txt
expect_failure 1 "the token wants its PIN: give it in a file with --pin-file$" \
  -- "${module_[@]}" "${key_[@]}" "${cert_[@]}"
expect_failure 2 "the key's URI holds the PIN \(pin-value=\)" \
  -- "${module_[@]}" --key "$uri;pin-value=$(head -1 token/pin.txt)" "${cert_[@]}"
expect_failure 1 "other/cert\.pem is not the certificate of the key pkcs11:" \
  -- "${module_[@]}" "${key_[@]}" --cert other/cert.pem "${pin_[@]}"
echo "a wrong module, engine, key, PIN or certificate: one line each, nothing written"
