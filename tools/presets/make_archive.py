#!/usr/bin/env python3
"""Builds the factory preset archive from preset descriptions kept as text.

The archive layout is what the preset library's indexer expects, entry by entry:

    Presets/                          root folder entry (skipped by the reader)
    Presets/.DS_Store                 one stray system file (ignored by the reader)
    Presets/<Pack>/                   explicit folder entry, before everything inside it
    Presets/<Pack>/<Name>.kvprs       presets, sorted by file name
    Presets/<Pack>/packInfo.plist     pack description
    Presets/<Pack>/packImage.png      pack picture (optional)

Output is reproducible: entries in sorted order, fixed timestamps and permissions,
fixed compression level, no extra fields. The same input gives the same bytes.

Source folder layout (one sub-folder per pack, the folder name is the pack name):

    <Pack>/pack.info        pack description (see read_pack_info)
    <Pack>/<Name>.preset    preset description (see read_preset)
    <Pack>/<Name>.kvprs     preset copied verbatim (odd or malformed files on purpose)
    <Pack>/packImage.png    pack picture copied as is (else drawn from the "Image" colour)

Usage:
    make_archive.py archive SOURCE_DIR OUTPUT.zip
    make_archive.py synthetic COUNT OUTPUT.zip       full-size archive for benchmarks
    make_archive.py png WIDTH HEIGHT RRGGBB OUTPUT.png
"""

import io
import math
import os
import struct
import sys
import zipfile
import zlib
from xml.sax.saxutils import escape

EXTENSION = "kvprs"
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
FILE_MODE = 0o100644
DIR_MODE = 0o040755
PLIST_DOCTYPE = ('<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
                 '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">')
STRAY_NAME = "Presets/.DS_Store"
STRAY_BYTES = b"\x00\x00\x00\x01Bud1" + bytes(26)


class DescriptionError(Exception):
    pass


# ---------------------------------------------------------------------------
# Reals

def to_float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def format_real_writer(x):
    """The plug-in's own writer: %g with six digits, more only when six do not read
    back to the same single-precision value."""
    f = to_float32(x)
    if math.isnan(f) or math.isinf(f):
        raise DescriptionError("non-finite real %r" % x)
    for digits in range(6, 10):
        text = "%.*g" % (digits, f)
        if to_float32(float(text)) == f:
            return text
    return "%.9g" % f


def format_real_tool(x):
    """Other property-list tools: the single-precision value widened to double,
    shortest double text (up to seventeen digits, a trailing .0 on whole numbers)."""
    f = to_float32(x)
    if math.isnan(f) or math.isinf(f):
        raise DescriptionError("non-finite real %r" % x)
    return repr(f)


# ---------------------------------------------------------------------------
# Description files

def parse_quoted(text, where):
    """Parses a sequence of double-quoted strings; backslash escapes \\" and \\\\."""
    items = []
    i = 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
            continue
        if c != '"':
            raise DescriptionError("%s: expected a quoted string in %r" % (where, text))
        i += 1
        value = []
        while True:
            if i >= len(text):
                raise DescriptionError("%s: unterminated string in %r" % (where, text))
            c = text[i]
            if c == "\\" and i + 1 < len(text):
                value.append(text[i + 1])
                i += 2
                continue
            if c == '"':
                i += 1
                break
            value.append(c)
            i += 1
        items.append("".join(value))
    return items


def read_preset(path):
    """A preset description:

        # comment
        @layout writer | tool      (default writer)
        @categories "bass" "lead"  (omitted: no Categories key; "" gives one empty string)
        Key = 0.5                  a real
        Key = "1/16"               a string (destination name or display text)

    Keys keep their order for the writer layout; the tool layout sorts them."""
    layout = "writer"
    categories = None
    values = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = "%s:%d" % (path, number)
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("@layout"):
                layout = line[len("@layout"):].strip()
                if layout not in ("writer", "tool"):
                    raise DescriptionError("%s: unknown layout %r" % (where, layout))
                continue
            if line.startswith("@categories"):
                categories = parse_quoted(line[len("@categories"):], where)
                continue
            if "=" not in line:
                raise DescriptionError("%s: expected Key = value" % where)
            key, value = (part.strip() for part in line.split("=", 1))
            if not key:
                raise DescriptionError("%s: empty key" % where)
            if value.startswith('"'):
                strings = parse_quoted(value, where)
                if len(strings) != 1:
                    raise DescriptionError("%s: one string expected" % where)
                values.append((key, "string", strings[0]))
            else:
                try:
                    values.append((key, "real", float(value)))
                except ValueError:
                    raise DescriptionError("%s: not a number: %r" % (where, value))
    return layout, categories, values


def preset_writer_layout(categories, values):
    """The text the plug-in's own writer produces: declaration, blank line, two-space
    indentation, CR LF line ends, Categories first, keys in description order."""
    nl = "\r\n"
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", '<plist version="1.0">', "  <dict>"]
    if categories:
        lines.append("    <key>Categories</key>")
        lines.append("    <array>")
        for word in categories:
            lines.append("      <string>%s</string>" % escape(word.lower()) if word else "      <string/>")
        lines.append("    </array>")
    for key, kind, value in values:
        lines.append("    <key>%s</key>" % escape(key))
        if kind == "real":
            lines.append("    <real>%s</real>" % format_real_writer(value))
        else:
            lines.append("    <string>%s</string>" % escape(value) if value else "    <string/>")
    lines.append("  </dict>")
    lines.append("</plist>")
    return (nl.join(lines) + nl).encode("utf-8")


def preset_tool_layout(categories, values):
    """The layout of other property-list tools: document type declaration, tab
    indentation, LF line ends, keys sorted with Categories in its alphabetical place."""
    entries = []
    if categories is not None:
        entries.append(("Categories", "array", categories))
    entries.extend(values)
    entries.sort(key=lambda e: e[0])
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', PLIST_DOCTYPE, '<plist version="1.0">', "<dict>"]
    for key, kind, value in entries:
        lines.append("\t<key>%s</key>" % escape(key))
        if kind == "array":
            lines.append("\t<array>")
            for word in value:
                lines.append("\t\t<string>%s</string>" % escape(word))
            lines.append("\t</array>")
        elif kind == "real":
            lines.append("\t<real>%s</real>" % format_real_tool(value))
        else:
            lines.append("\t<string>%s</string>" % escape(value))
    lines.append("</dict>")
    lines.append("</plist>")
    return ("\n".join(lines) + "\n").encode("utf-8")


def render_preset(path):
    layout, categories, values = read_preset(path)
    if layout == "tool":
        return preset_tool_layout(categories, values)
    return preset_writer_layout(categories, values)


PACK_TEXT_KEYS = ("PackName", "PackDescription", "PackDescription_desktop", "WebURL")


def read_pack_info(path):
    """A pack description: one "Key: value" per line, in the order they are written to
    packInfo.plist. Text keys: PackName, PackDescription, PackDescription_desktop,
    WebURL. "VarnikPack: true" or "VarnikPack: false" writes the key followed by
    <true/> or <false/>. "Image: RRGGBB" draws the pack picture in that colour;
    without it the pack has no picture."""
    entries = []
    image = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = "%s:%d" % (path, number)
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if ":" not in line:
                raise DescriptionError("%s: expected Key: value" % where)
            key, value = (part.strip() for part in line.split(":", 1))
            if key == "Image":
                image = value
            elif key == "VarnikPack":
                if value not in ("true", "false"):
                    raise DescriptionError("%s: VarnikPack is true or false" % where)
                entries.append((key, "bool", value))
            elif key in PACK_TEXT_KEYS:
                entries.append((key, "string", value))
            else:
                raise DescriptionError("%s: unknown pack key %r" % (where, key))
    return entries, image


def pack_info_plist(entries):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', PLIST_DOCTYPE, '<plist version="1.0">', "<dict>"]
    for key, kind, value in entries:
        lines.append("\t<key>%s</key>" % escape(key))
        if kind == "bool":
            lines.append("\t<%s/>" % value)
        else:
            lines.append("\t<string>%s</string>" % escape(value))
    lines.append("</dict>")
    lines.append("</plist>")
    return ("\n".join(lines) + "\n").encode("utf-8")


# ---------------------------------------------------------------------------
# Pictures

def png_bytes(width, height, rgb_hex, grain=0):
    """An RGB PNG: a diagonal fade of the given colour into dark grey, with optional
    deterministic grain (0..255) so the picture compresses like a photograph."""
    if len(rgb_hex) != 6:
        raise DescriptionError("colour must be RRGGBB, got %r" % rgb_hex)
    r, g, b = (int(rgb_hex[i:i + 2], 16) for i in (0, 2, 4))
    raw = bytearray()
    seed = 12345
    for y in range(height):
        raw.append(0)
        for x in range(width):
            t = (x + y) / float(max(1, width + height - 2))
            for c in (r, g, b):
                v = int(c * (1.0 - t) + 30 * t)
                if grain:
                    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                    v = max(0, min(255, v + (seed >> 16) % (2 * grain + 1) - grain))
                raw.append(v)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# Zip

def zip_entry(name, is_dir):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.create_system = 3
    if is_dir:
        info.external_attr = (DIR_MODE << 16) | 0x10
        info.compress_type = zipfile.ZIP_STORED
    else:
        info.external_attr = FILE_MODE << 16
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def write_archive(packs, output):
    """packs: list of (folder name, [(file name, bytes)], info bytes, image bytes or None)."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr(zip_entry("Presets/", True), b"")
        archive.writestr(zip_entry(STRAY_NAME, False), STRAY_BYTES, compresslevel=9)
        for folder, presets, info, image in sorted(packs, key=lambda p: p[0]):
            base = "Presets/%s/" % folder
            archive.writestr(zip_entry(base, True), b"")
            for file_name, data in sorted(presets, key=lambda p: p[0]):
                archive.writestr(zip_entry(base + file_name, False), data, compresslevel=9)
            archive.writestr(zip_entry(base + "packInfo.plist", False), info, compresslevel=9)
            if image is not None:
                archive.writestr(zip_entry(base + "packImage.png", False), image, compresslevel=9)
    tmp = output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(buffer.getvalue())
    os.replace(tmp, output)


def check_name(name, what):
    if not name or "/" in name or "\\" in name or name in (".", ".."):
        raise DescriptionError("bad %s name %r" % (what, name))


def packs_from_sources(source_dir):
    packs = []
    for folder in sorted(os.listdir(source_dir)):
        folder_path = os.path.join(source_dir, folder)
        if not os.path.isdir(folder_path):
            continue
        check_name(folder, "pack")
        info_path = os.path.join(folder_path, "pack.info")
        if not os.path.isfile(info_path):
            raise DescriptionError("%s: missing pack.info" % folder_path)
        entries, colour = read_pack_info(info_path)
        image = png_bytes(64, 64, colour) if colour else None
        presets = []
        for file_name in sorted(os.listdir(folder_path)):
            path = os.path.join(folder_path, file_name)
            stem, ext = os.path.splitext(file_name)
            if ext == ".preset":
                check_name(stem, "preset")
                presets.append((stem + "." + EXTENSION, render_preset(path)))
            elif ext == "." + EXTENSION:
                with open(path, "rb") as f:
                    presets.append((file_name, f.read()))
            elif file_name == "packImage.png":
                with open(path, "rb") as f:
                    image = f.read()
            elif file_name != "pack.info":
                raise DescriptionError("%s: unexpected file" % path)
        names = [p[0] for p in presets]
        if len(set(names)) != len(names):
            raise DescriptionError("%s: two presets share a file name" % folder_path)
        packs.append((folder, presets, pack_info_plist(entries), image))
    if not packs:
        raise DescriptionError("%s: no packs" % source_dir)
    return packs


def list_source_files(source_dir):
    """Every input file, for the build's dependency list."""
    files = []
    for root, _, names in os.walk(source_dir):
        files.extend(os.path.join(root, n) for n in names)
    return sorted(files)


# ---------------------------------------------------------------------------
# Synthetic full-size library for benchmarks

SYNTHETIC_KEYS = [
    "Volume", "PitchBendRange", "MasterDetune", "Glide", "Retrigger", "VibratoSpeed",
    "VibratoAmount", "UnisonVoiceCount", "UnisonDetune", "UnisonTarget", "VelocityEnvelopeLevel",
    "VelocityAmpLevel", "ModWheelAmount1", "ModWheelDestination1", "ModWheelAmount2",
    "ModWheelDestination2", "PressureAmount1", "PressureDestination1", "PressureAmount2",
    "PressureDestination2", "SlideAmount1", "SlideDestination1", "SlideAmount2", "SlideDestination2",
    "ArpeggiatorState", "ArpeggiatorPlayMode", "ArpeggiatorSyncMode", "ArpeggiatorFreeRate",
    "ArpeggiatorSyncRate", "ArpeggiatorGate", "ArpeggiatorOctaveRange", "ArpeggiatorRepeat",
    "Osc1SquareGain", "Osc1TriangleGain", "Osc1SawtoothGain", "Osc1NoiseGain", "Osc1Octave",
    "Osc1Fine", "Osc1PulseWidth", "Osc2Waveform", "Osc2Octave", "Osc2Fine", "Osc2Gain",
    "FmWaveform", "FmOctave", "FmDestination", "FmAmount", "AmpAttack", "AmpDecay", "AmpSustain",
    "AmpRelease", "EnvelopeAttack", "EnvelopeDecay", "EnvelopeSustain", "EnvelopeRelease",
    "EnvelopeDestination1", "EnvelopeAmount1", "EnvelopeDestination2", "EnvelopeAmount2",
    "FilterState", "PreFilterDrive", "FilterType", "FilterCutoff", "FilterResonance",
    "FilterKeyboard", "DoubleFilter", "LfoSyncMode", "LfoSyncRate", "LfoFreeRate", "LfoWaveform",
    "LfoSyncOffset", "LfoDestination1", "LfoAmount1", "LfoDestination2", "LfoAmount2",
]
SYNTHETIC_STRINGS = {
    "UnisonTarget": "Osc 1 & 2", "FmDestination": "Osc 1", "ArpeggiatorSyncRate": "1/16",
    "LfoSyncRate": "1/2", "ModWheelDestination1": "VibratoAmount", "ModWheelDestination2": "None",
    "PressureDestination1": "FilterCutoff", "PressureDestination2": "None",
    "SlideDestination1": "Osc2Waveform", "SlideDestination2": "None",
    "EnvelopeDestination1": "FilterCutoff", "EnvelopeDestination2": "None",
    "LfoDestination1": "Pitch", "LfoDestination2": "None",
}
SYNTHETIC_CATEGORIES = ["bass", "lead", "mpe", "arpeggiator", "fxs", "experimental", "drum"]


def synthetic_packs(count):
    """11 packs (two maker packs, "Electricity" in the first), count presets spread over
    them, 250 of every 389 in the tool layout, a grainy picture of about 230 KB per pack
    (close to the size of the stored library)."""
    pack_names = ["Varnik Factory", "Varnik Signature", "Basses", "Leads", "Anna Berg",
                  "Bo Lind", "Carla Ruiz", "Dev Patel", "Eli Stone", "Femi Ade", "Greta Holm"]
    per_pack = [[] for _ in pack_names]
    for i in range(count):
        pack = i % len(pack_names)
        name = "Electricity" if i == 0 else "Synthetic %03d" % i
        values = []
        for k, key in enumerate(SYNTHETIC_KEYS):
            if key in SYNTHETIC_STRINGS:
                values.append((key, "string", SYNTHETIC_STRINGS[key]))
            else:
                values.append((key, "real", ((i * 7 + k * 13) % 97) / 97.0 * 0.85 + 0.01))
        categories = [SYNTHETIC_CATEGORIES[(i + j) % len(SYNTHETIC_CATEGORIES)] for j in range(i % 3 + 1)]
        tool = (i * 389 // max(1, count)) % 389 < 250
        data = preset_tool_layout(categories, values) if tool else preset_writer_layout(categories, values)
        per_pack[pack].append((name + "." + EXTENSION, data))
    packs = []
    for index, name in enumerate(pack_names):
        entries = [("PackName", "string", name), ("PackDescription", "string", "Synthetic pack %d" % index)]
        if index < 2:
            entries.append(("VarnikPack", "bool", "true"))
        colour = "%02x%02x%02x" % (40 + index * 20, 200 - index * 15, 120)
        packs.append((name, per_pack[index], pack_info_plist(entries), png_bytes(280, 280, colour, 40)))
    return packs


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "archive":
            write_archive(packs_from_sources(argv[2]), argv[3])
        elif len(argv) == 4 and argv[1] == "synthetic":
            write_archive(synthetic_packs(int(argv[2])), argv[3])
        elif len(argv) == 6 and argv[1] == "png":
            data = png_bytes(int(argv[2]), int(argv[3]), argv[4])
            with open(argv[5], "wb") as f:
                f.write(data)
        elif len(argv) == 3 and argv[1] == "list":
            for path in list_source_files(argv[2]):
                print(path)
        else:
            sys.stderr.write(__doc__)
            return 2
    except DescriptionError as error:
        sys.stderr.write("make_archive: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
