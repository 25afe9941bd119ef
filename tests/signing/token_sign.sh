#!/usr/bin/env bash
# Signs IN into OUT through scripts/sign.sh with the key on the throwaway token
# that throwaway_token.sh made in DIR; further options go to sign.sh.
#   token_sign.sh DIR MODULE IN OUT [sign.sh options]
set -euo pipefail
dir=$1 module=$2 in=$3 out=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
SOFTHSM2_CONF=$dir/softhsm2.conf exec bash "$here/../../scripts/sign.sh" --pkcs11-module "$module" \
  --key "$(cat "$dir/key-uri.txt")" --cert "$dir/cert.pem" --pin-file "$dir/pin.txt" "$@" "$in" "$out"
