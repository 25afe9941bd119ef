#!/usr/bin/env bash
# A throwaway self-signed code-signing certificate for the signing tests:
#   throwaway_cert.sh DIR   ->  DIR/cert.pem, DIR/key.pem, DIR/cert.p12, DIR/pass.txt
set -euo pipefail
dir=$1
mkdir -p "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" -days 2 \
  -subj "/CN=Throwaway Test Publisher" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
echo "throwaway-$$" >"$dir/pass.txt"
openssl pkcs12 -export -inkey "$dir/key.pem" -in "$dir/cert.pem" -out "$dir/cert.p12" -passout "file:$dir/pass.txt"
