#!/usr/bin/env bash
# Renders factory presets with two builds of the plug-in and compares them sample by sample:
# the demo phrase, and the demo through a filter swept by a square LFO, at blocks of 64 and 256.
# The engine's random sources are seeded alike (QUARZEL_RANDOM_SEED), so renders compare draw
# for draw.
#   scripts/render_diff.sh BUNDLE_A BUNDLE_B [OUT_DIR]      every factory preset
#   PRESETS="Basses/Acid Slide;Leads/..." scripts/render_diff.sh A B   a chosen slice
# Prints one line per render and phrase whose largest sample difference is above 0, then the
# largest difference over all; exits 1 if any render differs by more than TOLERANCE (default 1e-4,
# relative to full scale) or could not be made.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
A=$1
B=$2
OUT=${3:-$ROOT/build/render-diff}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
HOST=$BUILD_DIR/tools/host/QuarzelHost_artefacts/Release/QuarzelHost
JOBS=${JOBS:-3}
TOLERANCE=${TOLERANCE:-1e-4}
export QUARZEL_RANDOM_SEED=${QUARZEL_RANDOM_SEED:-1}
export QUARZEL_DISABLE_WEB_FETCH=1
mkdir -p "$OUT"
if [ -n "${PRESETS:-}" ]; then
  tr ';' '\n' <<<"$PRESETS" >"$OUT/presets.txt"
else
  "$HOST" presets >"$OUT/presets.txt"
fi

run_one() {
  local preset=$1 phrase=$2 block=$3
  local args
  case $phrase in
    demo) args=(--phrase demo) ;;
    filter) args=(--phrase demo --param FilterState=1 --param-text LfoDestination1=FilterCutoff
                  --param-text LfoWaveform=4 --param-text LfoFreeRate=4Hz --param LfoAmount1=1) ;;
  esac
  local name dir
  name=$(tr '/ ' '__' <<<"$preset")-$phrase-$block
  dir=$(mktemp -d "$OUT/r.XXXXXX")
  if "$HOST" render "$A" --preset "$preset" "${args[@]}" --block "$block" --out "$dir/a.wav" >/dev/null 2>&1 &&
     "$HOST" render "$B" --preset "$preset" "${args[@]}" --block "$block" --out "$dir/b.wav" >/dev/null 2>&1; then
    printf '%s\t%s\t%s\t%s\n' "$preset" "$phrase" "$block" "$(python3 "$ROOT/scripts/wav_diff.py" "$dir/a.wav" "$dir/b.wav")"
  else
    printf '%s\t%s\t%s\tERROR\n' "$preset" "$phrase" "$block"
  fi
  rm -rf "$dir"
}
export -f run_one
export HOST A B OUT ROOT

while IFS= read -r preset; do
  for phrase in demo filter; do for block in 64 256; do printf '%s\0%s\0%s\0' "$preset" "$phrase" "$block"; done; done
done <"$OUT/presets.txt" | xargs -0 -n 3 -P "$JOBS" bash -c 'run_one "$0" "$1" "$2"' >"$OUT/results.tsv"

awk -F'\t' -v tol="$TOLERANCE" '
  $4 == "ERROR" { print "ERROR: " $1 " " $2 " " $3; bad++; next }
  { if ($4 + 0 > 0) print $1 "\t" $2 "\t" $3 "\t" $4
    if ($4 + 0 > worst) { worst = $4 + 0; where = $1 " " $2 " " $3 }
    if ($4 + 0 > tol) bad++; n++ }
  END { printf "%d renders compared, largest sample difference %g (%s), %d above %s or failed\n", n, worst, where, bad, tol
        exit bad > 0 }' "$OUT/results.tsv" | tee "$OUT/summary.txt"
