#!/usr/bin/env python3
"""Writes the factory library's text sources (resources/presets/factory) from the packs.

    design.py [OUTPUT_DIR]                    writes every pack folder afresh
    design.py --levels TABLE.tsv [OUTPUT]     first folds measured loudness into levels.tsv

Each preset's Volume comes from levels.tsv ("Pack/Name<TAB>dB"), kept so that every preset
plays at the same loudness; the table of the library report (library_report.py --table) moves
each Volume by the distance from its played loudness to the target, as far as its loudest peak
allows. Layouts alternate so that 250 of the 389 presets use the layout of other property-list
tools and the rest the plug-in's own writer's.
"""

import math
import os
import shutil
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from packs import PACKS  # noqa: E402
from params import NAMES, DesignError, check  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
DEFAULT_OUTPUT = os.path.join(ROOT, "resources", "presets", "factory")
LEVELS = os.path.join(HERE, "levels.tsv")
TOOL_LAYOUT_COUNT = 250
TARGET_LOUDNESS = -20.5  # LUFS, played loudness as the library report measures it
PEAK_CEILING = -1.5      # dBFS, half a decibel under the report's ceiling
# One preset carries a key an older version wrote; the library skips it.
LEGACY_KEY = ("Varnik Essentials", "Saw Bass", "ModernFilter", 1)


def format_value(value):
    if isinstance(value, str):
        return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')
    if float(value) == int(value):
        return "%d" % int(value)
    return ("%.4f" % value).rstrip("0").rstrip(".")


def level_key(pack, name):
    # The report names presets as the library shows them, in capitals.
    return "%s/%s" % (pack, name.upper())


def read_levels():
    levels = {}
    if os.path.exists(LEVELS):
        with open(LEVELS, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    key, db = line.rstrip("\n").split("\t")
                    levels[key] = float(db)
    return levels


def write_levels(levels):
    with open(LEVELS, "w", encoding="utf-8") as f:
        f.write("# Volume (dB) per preset, set from the render test's loudness report.\n")
        for key in sorted(levels):
            f.write("%s\t%.1f\n" % (key, levels[key]))


def fold_report(path, levels):
    """Moves each preset's Volume by (target - played loudness), keeping its peak over every
    render of the report under the ceiling and the value in range."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    columns = lines[0].split("\t")
    for line in lines[1:]:
        row = dict(zip(columns, line.split("\t")))
        loudness, peak, volume = float(row["played"]), float(row["peak"]), float(row["volume"])
        step = min(TARGET_LOUDNESS - loudness, PEAK_CEILING - peak)
        levels[level_key(row["pack"], row["name"])] = max(-60.0, min(12.0, round(volume + step, 1)))


def png(width, height, colour, motif, seed):
    """The pack picture: a dark field with a motif in the pack's colour."""
    r, g, b = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            u, v = x / (width - 1.0), y / (height - 1.0)
            cx, cy = u - 0.5, v - 0.5
            d = math.hypot(cx, cy)
            if motif == "rings":
                t = 0.5 + 0.5 * math.cos(d * 60.0 - seed)
            elif motif == "bars":
                t = 1.0 if (v > 0.85 - 0.7 * abs(math.sin(int(u * 12) * 1.7 + seed))) and (u * 12) % 1 < 0.7 else 0.1
            elif motif == "wave":
                t = max(0.0, 1.0 - abs(v - 0.5 - 0.3 * math.sin(u * 6.28 * 2 + seed)) * 12)
            elif motif == "dots":
                gx, gy = (u * 8) % 1 - 0.5, (v * 8) % 1 - 0.5
                t = 1.0 if math.hypot(gx, gy) < 0.18 + 0.14 * math.sin(u * 3 + v * 2 + seed) else 0.08
            elif motif == "grid":
                t = 1.0 if (u * 10) % 1 < 0.12 or (v * 10) % 1 < 0.12 else 0.1
            else:  # bolt
                t = 1.0 if abs(cx + 0.25 * math.copysign(1, cy) * (abs(cy) * 2 % 1) - 0.1 * cy) < 0.06 else 0.1
            fade = 1.0 - 0.6 * d
            for c in (r, g, b):
                raw.append(max(0, min(255, int(22 + (c - 22) * t * fade))))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


CATEGORIES = {"bass", "lead", "mpe", "arpeggiator", "fxs", "experimental", "drum"}


def check_categories(categories, values, where):
    """Every preset can be found by a category: one word at least, each one the library knows;
    the arpeggiator's and MPE's words go with presets that play the arpeggiator or route
    pressure or slide."""
    words = [c for c in categories if c]
    if not words:
        raise DesignError("%s: no category" % where)
    unknown = set(words) - CATEGORIES
    if unknown:
        raise DesignError("%s: unknown categories %s" % (where, ", ".join(sorted(unknown))))
    if (values["ArpeggiatorState"] == 1) != ("arpeggiator" in words):
        raise DesignError("%s: the arpeggiator is %s but the category says %s" % (
            where, "on" if values["ArpeggiatorState"] == 1 else "off", "so" if "arpeggiator" in words else "not"))
    if "mpe" in words and not any(values[d] != "None" and values[a] != 0 for d, a in (
            ("PressureDestination1", "PressureAmount1"), ("PressureDestination2", "PressureAmount2"),
            ("SlideDestination1", "SlideAmount1"), ("SlideDestination2", "SlideAmount2"))):
        raise DesignError("%s: an MPE preset without a pressure or slide routing" % where)


def check_routings(values, where):
    """A wheel, pressure, slide or envelope routing that deepens an LFO route has one to deepen."""
    for source in ("ModWheel", "Pressure", "Slide", "Envelope"):
        for slot in (1, 2):
            target = values["%sDestination%d" % (source, slot)]
            if target in ("LfoAmount1", "LfoAmount2") and values["%sAmount%d" % (source, slot)] != 0 \
                    and values["LfoDestination" + target[-1]] == "None":
                raise DesignError("%s: %s %d deepens %s, which reaches nothing" % (where, source, slot, target))


def all_presets():
    for folder, _, _, _, presets in PACKS:
        for name, categories, values in presets:
            yield folder, name, categories, values


def main(argv):
    args = argv[1:]
    levels = read_levels()
    if args[:1] == ["--levels"]:
        fold_report(args[1], levels)
        write_levels(levels)
        args = args[2:]
    output = args[0] if args else DEFAULT_OUTPUT

    presets = list(all_presets())
    seen_names = set()
    seen_values = {}
    for folder, name, categories, values in presets:
        where = "%s/%s" % (folder, name)
        if where in seen_names:
            raise DesignError("%s: two presets of that name" % where)
        seen_names.add(where)
        check(values, where)
        check_categories(categories, values, where)
        check_routings(values, where)
        fingerprint = tuple(values[k] for k in NAMES if k != "Volume")
        if fingerprint in seen_values:
            raise DesignError("%s sounds the same as %s" % (where, seen_values[fingerprint]))
        seen_values[fingerprint] = where

    if os.path.isdir(output):
        shutil.rmtree(output)
    os.makedirs(output)
    ordered = sorted(presets, key=lambda p: (p[0], p[1]))
    for index, (folder, name, categories, values) in enumerate(ordered):
        # Spread the tool layout evenly: exactly TOOL_LAYOUT_COUNT of them.
        tool = (index + 1) * TOOL_LAYOUT_COUNT // len(ordered) != index * TOOL_LAYOUT_COUNT // len(ordered)
        values = dict(values)
        values["Volume"] = levels.get(level_key(folder, name), values["Volume"])
        lines = ["@layout %s" % ("tool" if tool else "writer")]
        lines.append("@categories " + " ".join('"%s"' % c for c in categories))
        for key in NAMES:
            lines.append("%s = %s" % (key, format_value(values[key])))
        if (folder, name) == LEGACY_KEY[:2]:
            lines.append("%s = %s" % (LEGACY_KEY[2], format_value(LEGACY_KEY[3])))
        pack_dir = os.path.join(output, folder)
        os.makedirs(pack_dir, exist_ok=True)
        with open(os.path.join(pack_dir, name + ".preset"), "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines) + "\n")

    for seed, (folder, info, colour, motif, _) in enumerate(PACKS):
        pack_dir = os.path.join(output, folder)
        with open(os.path.join(pack_dir, "pack.info"), "w", encoding="utf-8", newline="\n") as f:
            for key, value in info.items():
                f.write("%s: %s\n" % (key, value))
        with open(os.path.join(pack_dir, "packImage.png"), "wb") as f:
            f.write(png(128, 128, colour, motif, seed))

    counts = ", ".join("%s %d" % (p[0], len(p[4])) for p in PACKS)
    print("%d presets in %d packs: %s" % (len(presets), len(PACKS), counts))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except DesignError as error:
        sys.stderr.write("design: %s\n" % error)
        sys.exit(1)
