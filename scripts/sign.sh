#!/usr/bin/env bash
# Signs SETUP.EXE (or any Windows program) with a code-signing certificate, on
# Linux, with osslsigncode: Authenticode, SHA-256, the certificate and its key
# from a PKCS#12 file, the password from a file (never on the command line).
#
#   scripts/sign.sh --pfx CERT.p12 --password-file PASS.txt [options] IN [OUT]
#
#   --pfx FILE            the certificate and private key (PKCS#12, .p12/.pfx)
#   --password-file FILE  its password, on the first line
#   --name TEXT           the description Windows shows in its prompt
#   --url URL             the publisher's web address shown with it
#   --timestamp URL       an RFC 3161 time-stamping service (keeps the signature
#                         valid after the certificate expires; needs the network)
#   OUT                   defaults to IN, signed in place
#
# Sign after paypack -s: paypack rewrites the file and drops any signature.
# On Windows the same with signtool:
#   signtool sign /f CERT.p12 /p PASSWORD /fd sha256 /tr URL /td sha256 SETUP.EXE
set -euo pipefail

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit "${1:-2}"; }

pfx= pass= name= url= timestamp= files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --pfx) pfx=${2:?--pfx needs a file}; shift 2 ;;
    --password-file) pass=${2:?--password-file needs a file}; shift 2 ;;
    --name) name=${2?}; shift 2 ;;
    --url) url=${2?}; shift 2 ;;
    --timestamp) timestamp=${2?}; shift 2 ;;
    -h|--help) usage 0 ;;
    -*) echo "sign.sh: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
[ ${#files[@]} -ge 1 ] && [ ${#files[@]} -le 2 ] || usage
[ -n "$pfx" ] && [ -n "$pass" ] || { echo "sign.sh: --pfx and --password-file are required" >&2; exit 2; }
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is not installed (apt-get install osslsigncode)" >&2; exit 1; }
in=${files[0]}
out=${files[1]:-$in}
[ -f "$in" ] || { echo "sign.sh: $in: no such file" >&2; exit 1; }

args=(sign -pkcs12 "$pfx" -readpass "$pass" -h sha256)
[ -n "$name" ] && args+=(-n "$name")
[ -n "$url" ] && args+=(-i "$url")
[ -n "$timestamp" ] && args+=(-ts "$timestamp")

# Through a temporary file beside OUT: a failure leaves OUT as it was.
tmp=$(mktemp "$(dirname "$out")/.sign.XXXXXX")
trap 'rm -f "$tmp"' EXIT
rm -f "$tmp"
if ! log=$(osslsigncode "${args[@]}" -in "$in" -out "$tmp" 2>&1); then
  echo "sign.sh: signing $in failed: $(printf '%s\n' "$log" | grep -v '^$' | tail -1)" >&2
  exit 1
fi
chmod --reference="$in" "$tmp" 2>/dev/null || true
mv -f "$tmp" "$out"
trap - EXIT
echo "sign.sh: signed $out"
