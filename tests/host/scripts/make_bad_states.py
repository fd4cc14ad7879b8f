#!/usr/bin/env python3
"""Writes host states whose plug-in part is not a state of the plug-in, from a good one.

usage: make_bad_states.py GOOD.state OUTPUT_FOLDER

GOOD.state is a state QuarzelHost saved (JUCE's wrapped "VST3PluginState" document). Each
output keeps the host's wrapping and JUCE's private section (the bypass flag) and replaces
the processor's bytes: random bytes, an XML document with a foreign root, a document cut in
half, text that is no XML, and nothing at all.
"""
import os
import random
import struct
import sys
import xml.etree.ElementTree as ET

MAGIC = 0x21324356
PRIVATE = b"JUCEPrivateData"


def unwrap(data):
    magic, size = struct.unpack_from("<II", data, 0)
    if magic != MAGIC:
        raise SystemExit("not a wrapped XML document")
    return data[8:8 + size].decode("utf-8")


def wrap(text):
    raw = text.encode("utf-8")
    return struct.pack("<II", MAGIC, len(raw)) + raw + b"\0"


TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    # JUCE's MemoryBlock form: "<byte count>.<6-bit groups, least significant bit first>"
    count, _, chars = text.partition(".")
    bits = 0
    for i, c in enumerate(chars):
        bits |= TABLE.index(c) << (6 * i)
    return bits.to_bytes(len(chars) * 6 // 8 + 1, "little")[: int(count)]


def juce_base64_encode(data):
    # Three bytes give four characters; in groups, so that large blocks take linear time.
    chars = (len(data) * 8 + 5) // 6
    padded = data + b"\0\0"
    groups = []
    for at in range(0, len(data), 3):
        bits = int.from_bytes(padded[at:at + 3], "little")
        groups.append(TABLE[bits & 63] + TABLE[(bits >> 6) & 63] + TABLE[(bits >> 12) & 63] + TABLE[bits >> 18])
    return str(len(data)) + "." + "".join(groups)[:chars]


def split_component(component):
    # processor bytes, int64 0, private tree, int64 tree size, "JUCEPrivateData"
    if not component.endswith(PRIVATE):
        return component, b""
    size = struct.unpack_from("<Q", component, len(component) - len(PRIVATE) - 8)[0]
    start = len(component) - len(PRIVATE) - 8 - size - 8
    return component[:start], component[start:]


class HostState:
    """A state QuarzelHost saved, whose plug-in component bytes are replaced for each output."""

    def __init__(self, good_path, folder):
        self.document = ET.fromstring(unwrap(open(good_path, "rb").read()))
        self.element = self.document.find("IComponent")
        self.component = juce_base64_decode(self.element.text.strip())
        self.folder = folder
        os.makedirs(folder, exist_ok=True)

    def write(self, name, component):
        self.element.text = juce_base64_encode(component)
        text = '<?xml version="1.0" encoding="UTF-8"?>\n\n' + ET.tostring(self.document, encoding="unicode") + "\n"
        with open(os.path.join(self.folder, name + ".state"), "wb") as out:
            out.write(wrap(text))


def main():
    state = HostState(sys.argv[1], sys.argv[2])
    processor, private = split_component(state.component)
    processor_xml = unwrap(processor)

    rng = random.Random(99)
    variants = {
        "random-bytes": bytes(rng.randrange(256) for _ in range(900)),
        "foreign-root": wrap('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
                             '<Foreign PresetName="X" HasPresetBeenModified="1">\r\n'
                             '  <PARAM id="Volume" value="6.0"/>\r\n</Foreign>\r\n'),
        "lower-case-root": wrap(processor_xml.replace("<Parameters ", "<parameters ").replace("</Parameters>", "</parameters>")),
        "cut-in-half": wrap(processor_xml[: len(processor_xml) // 2]),
        "not-xml": wrap("this is no XML document at all <<<"),
        "empty": b"",
    }
    for name, body in variants.items():
        state.write(name, body + private)


if __name__ == "__main__":
    main()
