#!/usr/bin/env python3
"""Writes host states whose JUCE private-data trailer gives a damaged size, from a good one.

usage: make_damaged_trailers.py GOOD.state OUTPUT_FOLDER [SEED]

The plug-in component's bytes end in: processor bytes, int64 0, private tree, int64 size of
the tree, "JUCEPrivateData". Each output keeps everything and replaces the size: the sizes a
bit flip in a project gives (0x7fffffff, 0xffffffff, 2^31+29, 2^32+29, 2^50+29), sizes just
past what fits, and random sizes (SEED, printed, picks them). The good state is written too,
unchanged, as "intact.state".
"""
import os
import random
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_bad_states import PRIVATE, juce_base64_decode, juce_base64_encode, unwrap, wrap  # noqa: E402


def main():
    good_path, folder = sys.argv[1], sys.argv[2]
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.SystemRandom().randrange(1 << 32)
    print("seed", seed)
    document = ET.fromstring(unwrap(open(good_path, "rb").read()))
    component_element = document.find("IComponent")
    component = juce_base64_decode(component_element.text.strip())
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

    os.makedirs(folder, exist_ok=True)

    def write(name, body):
        component_element.text = juce_base64_encode(body)
        text = '<?xml version="1.0" encoding="UTF-8"?>\n\n' + ET.tostring(document, encoding="unicode") + "\n"
        with open(os.path.join(folder, name + ".state"), "wb") as out:
            out.write(wrap(text))

    write("intact", component)
    for name, value in sizes.items():
        assert value != size
        write("size-" + name, component[:at] + struct.pack("<Q", value) + PRIVATE)


if __name__ == "__main__":
    main()
