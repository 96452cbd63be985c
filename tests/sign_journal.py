#!/usr/bin/env python3
"""Signs every line of a journal made by hand as the station signs its journals' lines, with the
station's key as it keeps it on Linux (a PKCS#8 DER file), independently of q73fit's own code.

    sign_journal.py KEY JOURNAL

A line's 签名 is "<the first 16 hex digits of the key's fingerprint>:<r><s>" (64 hex digits
each), over "journal", a line feed, and the line up to the comma before its 签名; the
fingerprint is the SHA-256 of the public key's DER. The journal's lines end in 签名 and an empty
链; other lines (工具进程) stay as they are.
"""
import hashlib
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature


def main(key_path, journal):
    with open(key_path, "rb") as f:
        key = serialization.load_der_private_key(f.read(), password=None)
    public = key.public_key().public_bytes(serialization.Encoding.DER,
                                           serialization.PublicFormat.SubjectPublicKeyInfo)
    key_id = hashlib.sha256(public).hexdigest()[:16]
    with open(journal, encoding="utf-8", newline="") as f:
        lines = f.read().split("\r\n")
    signed = []
    for line in lines:
        if not line or line.startswith("工具进程,"):
            signed.append(line)
            continue
        assert line.endswith(","), line  # Its 链 empty.
        part = line[:-1].rsplit(",", 1)[0]
        r, s = decode_dss_signature(key.sign(("journal\n" + part).encode("utf-8"),
                                             ec.ECDSA(hashes.SHA256())))
        signed.append("%s,%s:%064x%064x," % (part, key_id, r, s))
    with open(journal, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(signed))


if __name__ == "__main__":
    main(*sys.argv[1:])
