#!/usr/bin/env python3
"""The factory library as a listener meets it: renders every preset through the built plug-in
(QuarzelHost library-measure) and prints, per pack, loudness, peaks, near-duplicates, velocity
response and untagged presets; then checks the library's targets and exits 1 when one is
missed.

    library_report.py                      the whole library, from resources/presets/factory
    library_report.py --slice              a fixed slice: every tenth preset of each pack
    library_report.py --select "Basses/Deep Sub" ...
    library_report.py --table out.tsv      also keep the figures (design.py --levels reads them)

What each preset plays, in fresh instances opened with its state (LFOs run from that moment):
C3 at velocity 100 held 6 s from 0.05, 1.7 and 3.3 s after start-up; after the first, the demo
line; C3 at velocity 30 and 127; four notes on MPE channels without and with pressure, slide
and bend. Loudness is BS.1770 integrated loudness of the stereo output in LUFS; "played" is
the held note from 0.05 s and the demo line together, as a plain keyboard plays the preset.
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# Targets.
PEAK_CEILING = -1.0        # dBFS, every render
WIDE_SPREAD = 6.0          # LU from the median: every preset
NARROW_SPREAD = 3.0        # LU from the median: nine in ten
NARROW_SHARE = 0.9
DUPLICATE = 0.998          # correlation of log-band spectrograms
SIMILAR = 0.99             # reported, not a target
VELOCITY_DB = 3.0          # velocity 30 against 127
VELOCITY_BRIGHTNESS = 3.0  # semitones the spectral centroid of the first half second moves
VELOCITY_SHARE = 0.5
EXPRESSION_CHANGE = 2.0    # dB the MPE phrase's band levels move with pressure and slide (bends alike)
CATEGORIES = {"bass", "lead", "mpe", "arpeggiator", "fxs", "experimental", "drum"}


def number(text):
    return float(text.replace("inf", "Infinity")) if text not in ("-", "") else float("nan")


def list_presets(location):
    """(pack, name) of the description folder, sorted as the host sorts them."""
    found = []
    for pack in sorted(os.listdir(location)):
        folder = os.path.join(location, pack)
        if not os.path.isdir(folder):
            continue
        for entry in os.listdir(folder):
            stem, ext = os.path.splitext(entry)
            if ext in (".preset", ".kvprs"):
                found.append((pack, stem))
    return sorted(found)


def slice_of(presets):
    """Every tenth preset of each pack, from the first: a fixed cross-section of the library."""
    chosen, index = [], {}
    for pack, name in presets:
        i = index.get(pack, 0)
        index[pack] = i + 1
        if i % 10 == 0:
            chosen.append((pack, name))
    return chosen


def host_environment(home):
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"), QUARZEL_DISABLE_WEB_FETCH="1",
               QUARZEL_RANDOM_SEED="1")
    env.pop("DISPLAY", None)
    return env


def run_measures(args, selection, work):
    """Shards the presets over `args.jobs` host processes; returns the merged table's rows."""
    env = host_environment(os.path.join(work, "home"))
    jobs = max(1, min(args.jobs, len(selection) if selection else args.jobs))
    processes = []
    for k in range(jobs):
        out = os.path.join(work, "shard-%d.tsv" % k)
        command = [args.host, "library-measure", args.bundle, "--presets", args.presets, "--out", out,
                   "--shard", "%d/%d" % (k, jobs), "--block", str(args.block)]
        for pack, name in selection or []:
            command += ["--select", "%s/%s" % (pack, name)]
        log = open(os.path.join(work, "shard-%d.log" % k), "w")
        processes.append((subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=env), out, log))
    header, rows = None, []
    for process, out, log in processes:
        process.wait()
        log.close()
        if process.returncode != 0:
            with open(log.name) as f:
                sys.stderr.write(f.read())
            raise SystemExit("library_report: QuarzelHost library-measure failed (%d)" % process.returncode)
        with open(out) as f:
            lines = f.read().splitlines()
        header = lines[0]
        rows += lines[1:]
    table = os.path.join(work, "library.tsv")
    with open(table, "w") as f:
        f.write("\n".join([header] + rows) + "\n")
    return table


def read_table(path):
    with open(path) as f:
        lines = f.read().splitlines()
    columns = lines[0].split("\t")
    rows = [dict(zip(columns, line.split("\t"))) for line in lines[1:] if line]
    return sorted(rows, key=lambda r: (r["pack"], r["name"]))


def find_pairs(args, table, work):
    output = subprocess.run([args.host, "library-pairs", table, "--above", str(SIMILAR)], check=True,
                            capture_output=True, text=True, env=host_environment(os.path.join(work, "home"))).stdout
    pairs = []
    for line in output.splitlines()[1:]:
        first, second, plain, expression = line.split("\t")
        pairs.append((first, second, float(plain), float(expression)))
    return pairs


def velocity_answer(row):
    """(dB, semitones) between velocity 30 and 127."""
    level = number(row["vel127"]) - number(row["vel30"])
    low, high = number(row["bright30"]), number(row["bright127"])
    bright = 12.0 * math.log2(high / low) if low > 0 and high > 0 else 0.0
    return level, bright


def answers_velocity(row):
    level, bright = velocity_answer(row)
    return abs(level) >= VELOCITY_DB or abs(bright) >= VELOCITY_BRIGHTNESS


def report(rows, pairs):
    """Prints the tables; returns the list of missed targets."""
    for row in rows:
        row["title"] = "%s/%s" % (row["pack"], row["name"])
        row["tags"] = [c for c in row["categories"].split(",") if c and c != "-"]
    played = [number(r["played"]) for r in rows]
    median = statistics.median(played)
    packs = sorted({r["pack"] for r in rows})
    duplicates = [p for p in pairs if max(p[2], p[3]) > DUPLICATE]

    print("Library: %d presets in %d packs; played loudness median %.1f LUFS" % (len(rows), len(packs), median))
    print()
    print("%-18s %4s %7s %6s %6s %5s %5s %7s %5s %5s %4s %4s" % (
        "pack", "n", "median", "low", "high", ">3LU", ">6LU", "peak", "dup", "sim", "vel", "tag0"))
    for pack in packs:
        members = [r for r in rows if r["pack"] == pack]
        titles = {r["title"] for r in members}
        levels = [number(r["played"]) for r in members]
        peak = max(number(r["peak"]) for r in members)
        dup = sum(1 for p in duplicates if p[0] in titles or p[1] in titles)
        sim = sum(1 for p in pairs if p[0] in titles or p[1] in titles)
        print("%-18s %4d %7.1f %+6.1f %+6.1f %5d %5d %+7.1f %5d %5d %4d %4d" % (
            pack[:18], len(members), statistics.median(levels), min(levels) - median, max(levels) - median,
            sum(1 for x in levels if abs(x - median) > NARROW_SPREAD),
            sum(1 for x in levels if abs(x - median) > WIDE_SPREAD), peak, dup, sim,
            sum(1 for r in members if answers_velocity(r)), sum(1 for r in members if not r["tags"])))
    print("(median: played loudness in LUFS; low, high: against the library median; peak: dBFS over every render;")
    print(" dup, sim: pairs above %.3f and %.2f correlation; vel: presets answering velocity; tag0: untagged)"
          % (DUPLICATE, SIMILAR))

    missed = []

    def target(ok, text, offenders):
        print()
        print("%s: %s" % ("ok" if ok else "MISSED", text))
        for line in offenders:
            print("    " + line)
        if not ok:
            missed.append(text)

    loud = [r for r in rows if number(r["peak"]) > PEAK_CEILING]
    target(not loud, "no preset above %.0f dBFS at any start time or phrase (%d above)" % (PEAK_CEILING, len(loud)),
           ["%-36s peak %+.1f dBFS (held: %+.1f)" % (r["title"], number(r["peak"]), number(r["peak_held"]))
            for r in sorted(loud, key=lambda r: -number(r["peak"]))])

    far = [r for r in rows if abs(number(r["played"]) - median) > WIDE_SPREAD]
    target(not far, "every preset within %.0f LU of the median (%d outside)" % (WIDE_SPREAD, len(far)),
           ["%-36s %+.1f LU" % (r["title"], number(r["played"]) - median)
            for r in sorted(far, key=lambda r: -abs(number(r["played"]) - median))])

    near = sum(1 for x in played if abs(x - median) <= NARROW_SPREAD)
    outside = [r for r in rows if WIDE_SPREAD >= abs(number(r["played"]) - median) > NARROW_SPREAD]
    target(near >= NARROW_SHARE * len(rows), "nine in ten within %.0f LU of the median (%d of %d, %.0f %%)"
           % (NARROW_SPREAD, near, len(rows), 100.0 * near / len(rows)),
           ["%-36s %+.1f LU" % (r["title"], number(r["played"]) - median)
            for r in sorted(outside, key=lambda r: -abs(number(r["played"]) - median))])

    target(not duplicates, "no two presets above %.3f correlation without or with expression (%d pairs; %d above %.2f)"
           % (DUPLICATE, len(duplicates), len(pairs), SIMILAR),
           ["%-36s %-36s %.4f %.4f" % p for p in duplicates])

    answering = [r for r in rows if answers_velocity(r)]
    target(len(answering) >= VELOCITY_SHARE * len(rows),
           "at least half the presets answer velocity by %.0f dB or %.0f semitones of brightness (%d of %d)"
           % (VELOCITY_DB, VELOCITY_BRIGHTNESS, len(answering), len(rows)), [])

    untagged = [r for r in rows if not r["tags"]]
    unknown = [r for r in rows if set(r["tags"]) - CATEGORIES]
    target(not untagged and not unknown, "every preset in at least one category the library knows (%d untagged)"
           % len(untagged), [r["title"] for r in untagged] + ["%s: %s" % (r["title"], ",".join(r["tags"])) for r in unknown])

    dull = [r for r in rows if "mpe" in r["tags"] and number(r["mpe_change"]) < EXPRESSION_CHANGE]
    target(not dull, "every MPE preset changes with expression (%d do not)" % len(dull),
           ["%-36s change %.1f dB" % (r["title"], number(r["mpe_change"])) for r in dull])

    print()
    print("Velocity (dB, semitones of brightness from 30 to 127) and expression, per preset:")
    for row in rows:
        level, bright = velocity_answer(row)
        expression = ""
        if "mpe" in row["tags"]:
            expression = "  expression %+.1f LU, change %.1f dB" % (
                number(row["mpe_expression"]) - number(row["mpe_plain"]), number(row["mpe_change"]))
        print("    %-36s %+5.1f dB %+5.1f st%s%s" % (row["title"], level, bright,
                                                    "" if answers_velocity(row) else "  (none)", expression))
    return missed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = os.path.join(ROOT, "build")
    parser.add_argument("--host", default=os.path.join(build, "tools", "host", "QuarzelHost_artefacts", "Release",
                                                       "QuarzelHost"))
    parser.add_argument("--bundle", default=os.path.join(build, "Quarzel_artefacts", "Release", "VST3",
                                                         "VARNIK Quarzel.vst3"))
    parser.add_argument("--presets", default=os.path.join(ROOT, "resources", "presets", "factory"))
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--block", type=int, default=512, help="frames per render call")
    parser.add_argument("--slice", action="store_true", help="every tenth preset of each pack")
    parser.add_argument("--select", action="append", default=[], metavar="PACK/NAME")
    parser.add_argument("--table", help="keep the figures of every preset in this file")
    parser.add_argument("--from-table", help="report on figures measured before instead of measuring")
    args = parser.parse_args(argv[1:])

    work = tempfile.mkdtemp(prefix="library-report-")
    try:
        if args.from_table:
            table = args.from_table
        else:
            presets = list_presets(args.presets)
            selection = None
            if args.slice:
                selection = slice_of(presets)
            if args.select:
                wanted = [tuple(s.split("/", 1)) for s in args.select]
                missing = [w for w in wanted if w not in presets]
                if missing:
                    raise SystemExit("library_report: no preset %s" % ", ".join("/".join(m) for m in missing))
                selection = (selection or []) + wanted
            table = run_measures(args, selection, work)
        if args.table and os.path.abspath(args.table) != os.path.abspath(table):
            shutil.copyfile(table, args.table)
        rows = read_table(table)
        missed = report(rows, find_pairs(args, table, work))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print()
    if missed:
        print("%d target(s) missed" % len(missed))
        return 1
    print("every target met")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
