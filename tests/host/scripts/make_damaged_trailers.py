#!/usr/bin/env python3
"""Writes host states whose JUCE private-data trailer is damaged, from a good one.

usage: make_damaged_trailers.py GOOD.state OUTPUT_FOLDER [SEED]

The plug-in component's bytes end in: processor bytes, int64 0, private tree, int64 size of
the tree, "JUCEPrivateData". The "size-*" outputs keep everything and replace the size: the
sizes a bit flip in a project gives (0x7fffffff, 0xffffffff, 2^31+29, 2^32+29, 2^50+29), sizes
just past what fits, random sizes, and wrong sizes that still fit (every single-bit flip of the
real size among them), which would cut the processor's bytes short. The "word-*" outputs have
random bytes of the size word replaced. The "cut-*" outputs end early, anywhere in the last 64
bytes; those that cut into the processor's own bytes are named "short-cut-*". SEED (printed)
picks the random ones. The good state is written too, unchanged, as "intact.state".
"""
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_bad_states import PRIVATE, HostState, split_component  # noqa: E402


def main():
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.SystemRandom().randrange(1 << 32)
    print("seed", seed)
    state = HostState(sys.argv[1], sys.argv[2])
    component = state.component
    if not component.endswith(PRIVATE):
        raise SystemExit("the state has no JUCE private data")
    at = len(component) - len(PRIVATE) - 8
    size = struct.unpack_from("<Q", component, at)[0]
    # The largest size that still fits between the processor's bytes and the trailer.
    fits = at - 8

    rng = random.Random(seed)
    sizes = {
        "0x7fffffff": 0x7FFFFFFF,
        "0xffffffff": 0xFFFFFFFF,
        "2p31+29": (1 << 31) + 29,
        "2p32+29": (1 << 32) + 29,
        "2p50+29": (1 << 50) + 29,
        "all-ones": (1 << 64) - 1,
        "fits+1": fits + 1,
        "whole-component": len(component),
    }
    for i in range(6):
        sizes["random64-%d" % i] = rng.randrange(1 << 64)
    for i in range(6):
        sizes["random32-%d" % i] = rng.randrange(fits + 1, 1 << 32)
    for i in range(4):
        sizes["near-%d" % i] = rng.randrange(fits + 1, fits + 4096)
    # Wrong sizes that fit: read as given, they end the processor's bytes early.
    if fits < 2077:
        raise SystemExit("the state is too small for the table of sizes that fit")
    sizes.update({"0": 0, "31": 31, "61": 61, "100": 100, "2077": 2077, "fits": fits, "fits-3": fits - 3})
    for bit in range(64):
        if size ^ (1 << bit) <= fits:
            sizes["flip-%d" % bit] = size ^ (1 << bit)
    for i in range(6):
        sizes["fitting-%d" % i] = rng.choice([v for v in range(fits + 1) if v != size])

    words = {}
    while len(words) < 8:
        word = bytearray(component[at:at + 8])
        for j in rng.sample(range(8), rng.randrange(1, 9)):
            word[j] = rng.randrange(256)
        if bytes(word) != component[at:at + 8]:
            words["word-%d" % len(words)] = bytes(word)

    processor_size = len(split_component(component)[0])

    write = state.write
    write("intact", component)
    for name, value in sizes.items():
        assert value != size
        write("size-" + name, component[:at] + struct.pack("<Q", value) + PRIVATE)
    for name, word in words.items():
        write(name, component[:at] + word + PRIVATE)
    for cut in range(1, 65):
        length = len(component) - cut
        write(("cut-%02d" if length >= processor_size else "short-cut-%02d") % cut, component[:length])


if __name__ == "__main__":
    main()
