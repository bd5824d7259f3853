"""Prints the SHA-256 digest of every file named on standard input, one a line, as sha256sum
does. A PNG file's digest is that of what it holds rather than of how its image data happens to
be compressed: its chunks in order (length, type, data), the IDAT chunks' data taken together and
inflated; any other file's is that of its bytes."""
import hashlib
import sys
import zlib


def png_digest(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG file")
    digest = hashlib.sha256(data[:8])
    at, idat = 8, b""
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IDAT":
            idat += body
            continue
        if idat:
            digest.update(b"IDAT" + zlib.decompress(idat))
            idat = b""
        digest.update(length.to_bytes(4, "big") + kind + body)
    return digest.hexdigest()


for name in sys.stdin.read().splitlines():
    with open(name, "rb") as f:
        data = f.read()
    if name.lower().endswith(".png"):
        print(f"{png_digest(data)}  {name}")
    else:
        print(f"{hashlib.sha256(data).hexdigest()}  {name}")
