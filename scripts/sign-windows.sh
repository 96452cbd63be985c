#!/usr/bin/env bash
# Signs Windows programs, installers and uninstallers with Authenticode, in place, and
# verifies each signature before the signed file replaces the unsigned one. CPack calls it
# on the staged programs and makensis on the installer and its uninstaller, so that every
# signature is made by the same rules.
#
#   sign-windows.sh FILE...     sign each FILE
#   sign-windows.sh --check     check the certificate, and say in one line whether and
#                               as whom packages are signed
#
# The certificate comes from the environment:
#   Q73_SIGN_PFX            a PKCS#12 file with the code-signing key and its certificates
#   Q73_SIGN_PASSWORD_FILE  a file whose first line is that file's password
#   Q73_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (optional)
# The password is only ever read from its file by osslsigncode and openssl (-readpass,
# -passin file:), so it appears on no command line and in no output.
set -euo pipefail

pfx=${Q73_SIGN_PFX:-}
password_file=${Q73_SIGN_PASSWORD_FILE:-}
timestamp_url=${Q73_SIGN_TIMESTAMP_URL:-}

fail() {
  echo "sign-windows: $*" >&2
  exit 1
}

# A certificate given by halves is a mistake, not a request for unsigned packages.
certificate_given() {
  if [ -z "$pfx" ] && [ -z "$password_file" ] && [ -z "$timestamp_url" ]; then
    return 1
  fi
  [ -n "$pfx" ] ||
    fail "Q73_SIGN_PFX is not set, but Q73_SIGN_PASSWORD_FILE or Q73_SIGN_TIMESTAMP_URL is"
  [ -n "$password_file" ] ||
    fail "Q73_SIGN_PASSWORD_FILE is not set (the file holding the password of $pfx)"
  [ -r "$pfx" ] || fail "cannot read the certificate $pfx"
  [ -r "$password_file" ] || fail "cannot read the password file $password_file"
  return 0
}

scratch=""
cleanup() { if [ -n "$scratch" ]; then rm -rf "$scratch"; fi; }
trap cleanup EXIT

# The certificates in the PKCS#12 file. One exported by Windows is often encrypted the old
# way, which OpenSSL 3 reads only with its legacy provider.
certificates() {  # openssl-pkcs12-options...
  local legacy
  for legacy in "" -legacy; do
    openssl pkcs12 $legacy -in "$pfx" -passin "file:$password_file" -nokeys "$@" \
      2>"$scratch/openssl.log" && return 0
  done
  return 1
}

# Opens the PKCS#12 file with its password and keeps what verification needs: its
# certificates, and the SHA-256 of the signing certificate that every signature must name.
open_certificate() {
  scratch=$(mktemp -d)
  if ! certificates -out "$scratch/certificates.pem"; then
    cat "$scratch/openssl.log" >&2
    fail "cannot open $pfx with the password in $password_file"
  fi
  certificates -clcerts | openssl x509 -outform DER >"$scratch/signer.der" 2>/dev/null ||
    fail "$pfx holds no signing certificate"
  signer_hash=$(sha256sum "$scratch/signer.der" | cut -d ' ' -f 1)
  signer_subject=$(openssl x509 -inform DER -in "$scratch/signer.der" -noout -subject \
    -nameopt utf8,sep_comma_plus_space | sed 's/^subject=//')
  # A signature is trusted when its chain ends at a root the certificate file brings or
  # one this system trusts (ca-certificates), which a commercial time-stamp server needs.
  cp "$scratch/certificates.pem" "$scratch/trusted.pem"
  if [ -r /etc/ssl/certs/ca-certificates.crt ]; then
    cat /etc/ssl/certs/ca-certificates.crt >>"$scratch/trusted.pem"
  fi
}

if [ "${1:-}" = "--check" ]; then
  if ! certificate_given; then
    echo "Unsigned packages: no certificate given" \
      "(Q73_SIGN_PFX, Q73_SIGN_PASSWORD_FILE, optional Q73_SIGN_TIMESTAMP_URL)."
    exit 0
  fi
  open_certificate
  echo "Signed packages: $signer_subject${timestamp_url:+, time-stamped by $timestamp_url}."
  exit 0
fi

[ $# -gt 0 ] || fail "usage: sign-windows.sh FILE... | --check"
certificate_given || fail "no certificate given: set Q73_SIGN_PFX and Q73_SIGN_PASSWORD_FILE"
open_certificate

for file in "$@"; do
  [ -f "$file" ] || fail "no file to sign: $file"
  signed=$scratch/signed
  rm -f "$signed"
  osslsigncode sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n "Q73_Fit" \
    ${timestamp_url:+-ts "$timestamp_url"} -in "$file" -out "$signed" >"$scratch/sign.log" 2>&1 || {
    cat "$scratch/sign.log" >&2
    fail "signing $file failed"
  }
  # osslsigncode's exit status says nothing of a time stamp that does not verify: its
  # verdict on it is only in the output.
  if ! osslsigncode verify -CAfile "$scratch/trusted.pem" -TSA-CAfile "$scratch/trusted.pem" \
    -require-leaf-hash "sha256:$signer_hash" -in "$signed" >"$scratch/verify.log" 2>&1 ||
    ! grep -q '^Signature verification: ok' "$scratch/verify.log" ||
    { [ -n "$timestamp_url" ] &&
      ! grep -q '^Timestamp Server Signature verification: ok' "$scratch/verify.log"; }; then
    cat "$scratch/verify.log" >&2
    fail "the signature of $file does not verify; $file is left unsigned"
  fi
  # Copied over, not renamed: makensis reads its uninstaller back from the same file.
  cp "$signed" "$file"
  echo "signed ${file##*/} as $signer_subject${timestamp_url:+, time-stamped}"
done
