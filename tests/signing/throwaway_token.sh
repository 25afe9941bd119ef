#!/usr/bin/env bash
# A throwaway software token for the signing tests, as a publisher's hardware
# token holds a code-signing key: SoftHSM with its configuration and token
# directory in DIR (never the system's), a throwaway key imported into it and
# then deleted from the disk, and that key's certificate.
#   throwaway_token.sh DIR MODULE  ->  DIR/softhsm2.conf, DIR/tokens/, DIR/cert.pem,
#                                      DIR/pin.txt (mode 600), DIR/key-uri.txt
# MODULE is SoftHSM's PKCS#11 module (libsofthsm2.so). DIR/key-uri.txt holds the
# key's URI as p11tool --list-privkeys --login shows it. Whatever uses the token
# needs SOFTHSM2_CONF=DIR/softhsm2.conf in its environment.
set -euo pipefail
dir=$(realpath -m "$1") module=$2
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$dir"
mkdir -p "$dir/tokens"
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$dir" >"$dir/softhsm2.conf"
export SOFTHSM2_CONF=$dir/softhsm2.conf

bash "$here/throwaway_cert.sh" "$dir"
(umask 077 && echo "pin-$RANDOM$RANDOM" >"$dir/pin.txt")
pin=$(head -1 "$dir/pin.txt")
softhsm2-util --init-token --free --label "Throwaway token" --pin "$pin" --so-pin "so-$pin" >/dev/null
softhsm2-util --import "$dir/key.pem" --token "Throwaway token" --label "Code signing" --id 01 --pin "$pin" >/dev/null
# From here on the key exists only inside the token.
rm -f "$dir/key.pem" "$dir/cert.p12" "$dir/pass.txt"

GNUTLS_PIN=$pin p11tool --provider "$module" --list-privkeys --login \
  | sed -n 's/^[[:space:]]*URL: //p' >"$dir/key-uri.txt"
[ "$(wc -l <"$dir/key-uri.txt")" -eq 1 ] && grep -q '^pkcs11:' "$dir/key-uri.txt" \
  || { echo "throwaway_token.sh: the token does not list one private key" >&2; exit 1; }
