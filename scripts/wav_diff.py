#!/usr/bin/env python3
"""Largest sample difference between two 32-bit float WAV files of the same shape.

usage: wav_diff.py A.wav B.wav   prints the difference (full scale 1.0); exits 2 on a shape mismatch.
"""
import array
import struct
import sys


def samples(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif chunk == b"data":
            body = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    if fmt is None or body is None or fmt[5] != 32 or fmt[0] not in (3, 0xFFFE):
        sys.exit(f"{path}: not a 32-bit float WAV file")
    values = array.array("f")
    values.frombytes(body[: len(body) // 4 * 4])
    return fmt[1], values


def main():
    channels_a, a = samples(sys.argv[1])
    channels_b, b = samples(sys.argv[2])
    if channels_a != channels_b or len(a) != len(b):
        print("shape differs", file=sys.stderr)
        sys.exit(2)
    print(f"{max((abs(x - y) for x, y in zip(a, b)), default=0.0):.3g}")


if __name__ == "__main__":
    main()
