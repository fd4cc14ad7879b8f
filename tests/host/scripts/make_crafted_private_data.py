#!/usr/bin/env python3
"""Writes host states whose JUCE private data is a crafted value tree, from a good one.

usage: make_crafted_private_data.py GOOD.state OUTPUT_FOLDER

Each output keeps the processor's bytes and the layout of the trailer (int64 0, the tree, its
size, "JUCEPrivateData"), so the size fits and the tree starts with JUCE's own name; only the
tree's body is crafted to make a reader that trusts it crash, stall or run out of memory:
45,000 nested children, a "Bypass" value of 100,000 nested arrays, a property count of
2^31 - 1 with nothing after it (21 bytes), and an array announcing 2^31 - 1 items. The good
state is written too, unchanged, as "intact.state".
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_bad_states import PRIVATE, HostState, split_component  # noqa: E402

NAME = b"JUCEPrivateData\0"
MARKER_ARRAY = 7


def compressed(value):
    # OutputStream::writeCompressedInt: a byte count, then the little-endian bytes.
    body = value.to_bytes((value.bit_length() + 7) // 8, "little")
    return bytes([len(body)]) + body


def nested_children(depth):
    # Each tree: its name, no property, one child; the innermost has no child.
    return (NAME + compressed(0) + compressed(1) + (b"c\0" + compressed(0) + compressed(1)) * (depth - 1)
            + b"c\0" + compressed(0) + compressed(0))


def nested_arrays(depth):
    # Each value written as JUCE writes an array: its size, the marker, the item count (1), the
    # item; the innermost item is a void value. Built outwards from the sizes of the inner ones.
    headers = []
    inner = len(compressed(0))
    for _ in range(depth):
        size = 1 + len(compressed(1)) + inner
        headers.append(compressed(size) + bytes([MARKER_ARRAY]) + compressed(1))
        inner += len(headers[-1])
    value = b"".join(reversed(headers)) + compressed(0)
    return NAME + compressed(1) + b"Bypass\0" + value + compressed(0)


def main():
    state = HostState(sys.argv[1], sys.argv[2])
    processor, private = split_component(state.component)
    if not private:
        raise SystemExit("the state has no JUCE private data")

    many = (1 << 31) - 1
    trees = {
        "nested-children": nested_children(45000),
        "nested-arrays": nested_arrays(100000),
        "property-count": NAME + compressed(many),
        "array-count": NAME + compressed(1) + b"Bypass\0" + compressed(6) + bytes([MARKER_ARRAY]) + compressed(many)
                       + compressed(0),
    }
    assert len(trees["property-count"]) == 21

    state.write("intact", state.component)
    for name, tree in trees.items():
        state.write(name, processor + struct.pack("<q", 0) + tree + struct.pack("<q", len(tree)) + PRIVATE)


if __name__ == "__main__":
    main()
