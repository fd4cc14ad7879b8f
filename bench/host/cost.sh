#!/usr/bin/env bash
# What the instrument costs a host, measured through the headless host against the probe
# plug-in: one held note, thread CPU time of the render calls, medians of interleaved runs.
#   bench/host/cost.sh [BUILD_DIR] [RUNS] [SECONDS]
# Prints one table per case, then the load time and added memory (medians of RUNS processes).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
RUNS=${2:-11}
SECONDS_PER_RUN=${3:-2}
HOST="$BUILD/tools/host/QuarzelHost_artefacts/Release/QuarzelHost"
PLUGIN="$BUILD/Quarzel_artefacts/Release/VST3/VARNIK Quarzel.vst3"
PROBE="$BUILD/tests/QuarzelProbe_artefacts/Release/VST3/Quarzel Probe.vst3"
# The probe again with JUCE's 2,080 MIDI-controller parameters, as the instrument has them.
PROBE_CC="$BUILD/tests/QuarzelProbeCC_artefacts/Release/VST3/Quarzel Probe CC.vst3"
COMMON=(--reference "$PROBE" --runs "$RUNS" --seconds "$SECONDS_PER_RUN")
if [ -d "$PROBE_CC" ]; then COMMON+=(--reference "$PROBE_CC"); fi
mapfile -t HEAVY < <(grep -v '^#' bench/host/heavy.params | sed 's/^/--param-text\n/')

echo "== declared defaults, 48 kHz, blocks 64 and 256"
"$HOST" cost "$PLUGIN" "${COMMON[@]}" --defaults --rate 48000 --blocks 64,256
echo "== Electricity (start-up preset), 48 kHz, blocks 64 and 256"
"$HOST" cost "$PLUGIN" "${COMMON[@]}" --rate 48000 --blocks 64,256
echo "== heavy patch, 48 kHz, 256"
"$HOST" cost "$PLUGIN" "${COMMON[@]}" --defaults "${HEAVY[@]}" --rate 48000 --blocks 256
echo "== declared defaults, 44.1 kHz, 64"
"$HOST" cost "$PLUGIN" "${COMMON[@]}" --defaults --rate 44100 --blocks 64

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# Load cost in fresh processes. A DAW describes a plug-in once and keeps the description; JUCE's
# description instantiates the plug-in an extra time, so the first run saves it and the
# measured runs start from it: load the module, create, prepare.
DESCRIPTIONS=$(mktemp -d)
trap 'rm -rf "$DESCRIPTIONS"' EXIT
for target in "$PLUGIN" "$PROBE" "$PROBE_CC"; do
  [ -d "$target" ] || continue
  description="$DESCRIPTIONS/$(basename "$target" .vst3).xml"
  "$HOST" load-cost "$target" --description "$description" >/dev/null
  for fetch in on off; do
    out=$(for _ in $(seq "$RUNS"); do
      if [ $fetch = on ]; then "$HOST" load-cost "$target" --description "$description"
      else QUARZEL_DISABLE_WEB_FETCH=1 "$HOST" load-cost "$target" --description "$description"; fi
    done)
    ms=$(grep '^load, create, prepare' <<<"$out" | awk '{print $(NF-1)}' | median)
    mb=$(grep 'added:' <<<"$out" | awk '{print $(NF-1)}' | median)
    echo "== load-cost $(basename "$target"), web fetch $fetch: median of $RUNS processes: $ms ms, $mb MB added"
  done
done
