#!/usr/bin/env bash
# Renders every factory preset with three phrases (the demo, an arpeggio, the demo through a
# filter swept by a square LFO) at every block size through the headless host, and compares
# each render with the 32-frame one: onsets within 1 frame, 10 ms window levels within 0.1 dB.
# The engine's random sources are seeded alike (QUARZEL_RANDOM_SEED), so renders compare draw
# for draw.
#   scripts/block_matrix.sh [OUT_DIR]        the whole matrix (389 presets x 3 phrases)
#   PRESETS="Basses/Acid Slide;Leads/..." scripts/block_matrix.sh   a chosen slice
# Environment: JOBS (parallel renders, default 3), BLOCKS (default 32,1,7,100,256,1024,4096,8192,
# the first is the reference), BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
HOST=$BUILD_DIR/tools/host/QuarzelHost_artefacts/Release/QuarzelHost
BUNDLE="$BUILD_DIR/Quarzel_artefacts/Release/VST3/VARNIK Quarzel.vst3"
OUT=${1:-$BUILD_DIR/block-matrix}
JOBS=${JOBS:-3}
BLOCKS=${BLOCKS:-32,1,7,100,256,1024,4096,8192}
export QUARZEL_RANDOM_SEED=${QUARZEL_RANDOM_SEED:-1}
mkdir -p "$OUT"

if [ -n "${PRESETS:-}" ]; then
  tr ';' '\n' <<<"$PRESETS" >"$OUT/presets.txt"
else
  "$HOST" presets >"$OUT/presets.txt"
fi

# One preset and phrase: prints "phrase<TAB>preset<TAB>block<TAB>largest level difference %<TAB>
# largest onset shift<TAB>ok|FAILED" per compared block size.
run_one() {
  local preset=$1 phrase=$2
  local args
  case $phrase in
    demo) args=(--phrase demo) ;;
    arpeggio) args=(--phrase chord --tail 0.5 --param ArpeggiatorState=1) ;;
    filter) args=(--phrase demo --param FilterState=1 --param-text LfoDestination1=FilterCutoff
                  --param-text LfoWaveform=4 --param-text LfoFreeRate=4Hz --param LfoAmount1=1) ;;
  esac
  local log
  log=$("$HOST" render-matrix "$BUNDLE" --preset "$preset" "${args[@]}" --rates 44100 --blocks "$BLOCKS" \
        --window 441 --level-tolerance 0.0114 --onset-tolerance 1 2>&1 || true)
  awk -v preset="$preset" -v phrase="$phrase" '
    /against block/ && /levels of/ {
      match($0, /block [0-9]+:/); block = substr($0, RSTART + 6, RLENGTH - 7)
      level = "-"; if (match($0, /largest difference [0-9.]+ %/)) level = substr($0, RSTART + 19, RLENGTH - 21)
      state[block] = ($1 == "ok:") ? "ok" : "FAILED"; levels[block] = level; order[++n] = block }
    /against block/ && /onsets/ {
      match($0, /block [0-9]+:/); block = substr($0, RSTART + 6, RLENGTH - 7)
      shift = "-"; if (match($0, /largest shift [0-9]+/)) shift = substr($0, RSTART + 14, RLENGTH - 14)
      else if ($0 ~ /part at/) shift = "lost"
      shifts[block] = shift; if ($1 != "ok:") state[block] = "FAILED" }
    /^error:/ && !/check\(s\) failed/ { print phrase "\t" preset "\t-\t-\t-\tERROR " $0 }
    END { for (i = 1; i <= n; ++i) { b = order[i]; print phrase "\t" preset "\t" b "\t" levels[b] "\t" shifts[b] "\t" state[b] } }
  ' <<<"$log"
}
export -f run_one
export HOST BUNDLE BLOCKS

while IFS= read -r preset; do
  for phrase in demo arpeggio filter; do printf '%s\0%s\0' "$preset" "$phrase"; done
done <"$OUT/presets.txt" | xargs -0 -n 2 -P "$JOBS" bash -c 'run_one "$0" "$1"' >"$OUT/results.tsv"

# Worst case per phrase and block size.
awk -F'\t' '
  $3 != "-" { key = $1 " block " $3; n[key]++
    if ($4 + 0 > worst[key] + 0 || !(key in worst)) { worst[key] = $4; where[key] = $2 }
    if ($5 == "lost" || $5 + 0 > shift[key] + 0) { shift[key] = $5 }
    if ($6 != "ok") failed[key]++ }
  $6 ~ /^ERROR/ { errors++ }
  END {
    for (k in n) printf "%s: %d renders, largest level difference %s %% (%s), largest onset shift %s, %d outside\n", \
      k, n[k], worst[k], where[k], (k in shift) ? shift[k] : 0, failed[k] + 0
    if (errors) printf "%d preset(s) could not be rendered\n", errors
  }' "$OUT/results.tsv" | sort | tee "$OUT/summary.txt"
! grep -q -P '\t(FAILED|ERROR)' "$OUT/results.tsv"
