#!/usr/bin/env bash
# Signs SETUP.EXE (or any Windows program) with a code-signing certificate, on
# Linux, with osslsigncode: Authenticode, SHA-256. The key comes from a PKCS#12
# file, or stays on a hardware token or cloud HSM that signs through its
# PKCS#11 module; the password or PIN comes from a file (never the command line).
#
#   scripts/sign.sh --pfx CERT.p12 --password-file PASS.txt [options] IN [OUT]
#   scripts/sign.sh --pkcs11-module MODULE.so --key PKCS11-URI --cert CERT.pem
#                   [--pin-file PIN.txt] [options] IN [OUT]
#
#   --pfx FILE            the certificate and private key (PKCS#12, .p12/.pfx)
#   --password-file FILE  its password, on the first line
#   --pkcs11-module FILE  the token vendor's PKCS#11 module (a .so)
#   --key URI             the private key on the token (pkcs11:...), as
#                         p11tool --list-privkeys --login shows it
#   --cert FILE           the key's certificate (PEM; any intermediate
#                         certificates after it)
#   --pin-file FILE       the token's PIN, on the first line (chmod 600 FILE);
#                         without it the token's own PIN pad or a prompt asks
#   --name TEXT           the description Windows shows in its prompt
#   --url URL             the publisher's web address shown with it
#   --timestamp URL       an RFC 3161 time-stamping service (keeps the signature
#                         valid after the certificate expires; needs the network)
#   OUT                   defaults to IN, signed in place
#
# Sign after paypack -s: paypack rewrites the file and drops any signature.
# Needs osslsigncode, and for a token libengine-pkcs11-openssl (OpenSSL's
# PKCS#11 engine, which osslsigncode loads the module through).
# On Windows the same with signtool:
#   signtool sign /f CERT.p12 /p PASSWORD /fd sha256 /tr URL /td sha256 SETUP.EXE
#   signtool sign /f CERT.cer /csp "PROVIDER" /kc "CONTAINER" /fd sha256 /tr URL /td sha256 SETUP.EXE
set -euo pipefail

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit "${1:-2}"; }
misuse() { echo "sign.sh: $*" >&2; exit 2; }
fail() { echo "sign.sh: $*" >&2; exit 1; }

pfx= pass= module= key= cert= pin= name= url= timestamp= files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --pfx) pfx=${2:?--pfx needs a file}; shift 2 ;;
    --password-file) pass=${2:?--password-file needs a file}; shift 2 ;;
    --pkcs11-module) module=${2:?--pkcs11-module needs a file}; shift 2 ;;
    --key) key=${2:?--key needs a PKCS#11 URI}; shift 2 ;;
    --cert) cert=${2:?--cert needs a file}; shift 2 ;;
    --pin-file) pin=${2:?--pin-file needs a file}; shift 2 ;;
    --name) name=${2?}; shift 2 ;;
    --url) url=${2?}; shift 2 ;;
    --timestamp) timestamp=${2?}; shift 2 ;;
    -h|--help) usage 0 ;;
    -*) misuse "unknown option $1" ;;
    *) files+=("$1"); shift ;;
  esac
done
[ ${#files[@]} -ge 1 ] && [ ${#files[@]} -le 2 ] || usage

# The key: one route or the other, each with its own options.
if [ -n "$pfx" ]; then
  [ -z "$module$key$cert$pin" ] || misuse "--pfx and --pkcs11-module are two ways to give the key: choose one"
  [ -n "$pass" ] || misuse "--pfx needs --password-file"
  inputs=("$pfx" "$pass")
  key_args=(-pkcs12 "$pfx" -readpass "$pass")
elif [ -n "$module" ]; then
  [ -z "$pass" ] || misuse "--password-file goes with --pfx; a token's PIN goes in --pin-file"
  [ -n "$key" ] && [ -n "$cert" ] || misuse "--pkcs11-module needs --key and --cert"
  case $key in
    pkcs11:*) ;;
    *) misuse "--key takes the key's PKCS#11 URI (pkcs11:...), as p11tool --list-privkeys --login shows it" ;;
  esac
  # In the URI the PIN would be on osslsigncode's command line, which any
  # user of the machine can read.
  case $key in
    *pin-value=*) misuse "the key's URI holds the PIN (pin-value=): give the PIN in a file with --pin-file" ;;
  esac
  inputs=("$cert" ${pin:+"$pin"})
  # osslsigncode loads the module through OpenSSL's pkcs11 engine, which
  # takes the PIN that -readpass reads from the file.
  key_args=(-pkcs11module "$module" -key "$key" -certs "$cert" ${pin:+-readpass "$pin"})
else
  misuse "give the key: --pfx and --password-file, or --pkcs11-module, --key and --cert"
fi

command -v osslsigncode >/dev/null || fail "osslsigncode is not installed (apt-get install osslsigncode)"
in=${files[0]}
out=${files[1]:-$in}
for f in "$in" "${inputs[@]}"; do
  [ -f "$f" ] || fail "$f: no such file"
done

args=(sign "${key_args[@]}" -h sha256)
[ -n "$name" ] && args+=(-n "$name")
[ -n "$url" ] && args+=(-i "$url")
[ -n "$timestamp" ] && args+=(-ts "$timestamp")

# What went wrong, in one line, from osslsigncode's and OpenSSL's output. The
# PIN comes before the key: after a refused login the key is "not found" too.
why() {
  local log=$1 line
  case $log in
    *"Failed to find and load 'pkcs11' engine"*)
      echo "OpenSSL's PKCS#11 engine is missing (apt-get install libengine-pkcs11-openssl)" ;;
    *"Unable to load module"*)
      line=$(grep -B1 -m1 'Unable to load module' <<<"$log" | head -1)
      echo "cannot load the PKCS#11 module $module: ${line#*: }" ;;
    *"ERR_CKR_error:PIN"*)
      line=$(grep -o -m1 'ERR_CKR_error:PIN[^:]*' <<<"$log")
      echo "the token refused the PIN in $pin (${line#ERR_CKR_error:})" ;;
    *"No PIN code was entered"*)
      echo "the token wants its PIN: give it in a file with --pin-file" ;;
    *"ERR_CKR_error:"*)
      line=$(grep -o -m1 'ERR_CKR_error:[^:]*' <<<"$log")
      echo "the token failed: ${line#ERR_CKR_error:}" ;;
    *"The private key was not found"*)
      echo "no private key matches $key on the token (p11tool --list-privkeys --login lists them)" ;;
    *"key values mismatch"*)
      echo "$cert is not the certificate of the key $key" ;;
    *"mac verify failure"*)
      echo "the password in $pass does not open $pfx" ;;
    *)
      # The first line that says something: not the tool's progress words nor
      # OpenSSL's error queue.
      line=$(grep -v -E '^$|^(Engine ".*" set\.|Failed|Succeeded)$|^[0-9A-F]+:error:' <<<"$log" | head -1)
      echo "${line:-osslsigncode failed}" ;;
  esac
}

# Through a temporary file beside OUT: a failure leaves OUT as it was.
tmp=$(mktemp "$(dirname "$out")/.sign.XXXXXX")
trap 'rm -f "$tmp"' EXIT
rm -f "$tmp"
if ! log=$(osslsigncode "${args[@]}" -in "$in" -out "$tmp" 2>&1); then
  fail "signing $in failed: $(why "$log")"
fi
chmod --reference="$in" "$tmp" 2>/dev/null || true
mv -f "$tmp" "$out"
trap - EXIT
echo "sign.sh: signed $out"
