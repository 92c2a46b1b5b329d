#!/usr/bin/env bash
# The throw-away certificate authorities and server certificates of the usage-reporting tests,
# made once per build: make_test_pki.sh <openssl> <folder>. Two authorities (caA trusted by the
# tests, caB not) and server certificates: "good" (A, 127.0.0.1), "otherca" (B, 127.0.0.1),
# "otherhost" (A, wrong.example), "cnonly" (A, common name 127.0.0.1, no alternative name),
# "cnbeside" (A, common name 127.0.0.1, alternative name wrong.example) and "named" (A, the
# names localhost and usage.test only). The folder is made whole under another name, then renamed.
set -euo pipefail
openssl="$1"
out="$2"
work="$(mktemp -d "${out}.XXXXXX")"
trap 'rm -rf "$work"' EXIT
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
ca() {
  "$openssl" req -x509 "${ec[@]}" -keyout "$work/$1.key" -out "$work/$1.pem" -days 3650 -subj "/CN=Test-$1" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
leaf() {  # name authority alternative-names [common name]
  {
    [ -n "$3" ] && echo "subjectAltName=$3"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n'
  } >"$work/$1.ext"
  "$openssl" req "${ec[@]}" -keyout "$work/$1.key" -out "$work/$1.csr" -subj "/CN=${4:-$1}" 2>/dev/null
  "$openssl" x509 -req -in "$work/$1.csr" -CA "$work/$2.pem" -CAkey "$work/$2.key" -CAcreateserial \
    -out "$work/$1.pem" -days 3650 -extfile "$work/$1.ext" 2>/dev/null
}
ca caA
ca caB
leaf good caA IP:127.0.0.1
leaf otherca caB IP:127.0.0.1
leaf otherhost caA DNS:wrong.example
leaf cnonly caA "" 127.0.0.1
leaf cnbeside caA DNS:wrong.example 127.0.0.1
leaf named caA DNS:localhost,DNS:usage.test
rm -rf "$out"
mv "$work" "$out"
chmod 755 "$out"
trap - EXIT
