# Host-level checks of the complete instrument through QuarzelHost: renders at several sample
# rates and block sizes, the arpeggiator on the host's tempo and transport, MPE expression and
# the demo. Uses quarzel_host_test and the variables of HostTests.cmake, which sorts (and so is
# included) before this file.
if(NOT COMMAND quarzel_host_test)
  return()
endif()

# Patches, as normalised host values set over "Electricity", which every fresh instance loads.
# A plain square with an instant attack, a 16 ms decay to silence and a 16 ms release, no
# filter and no unison: steps of a sixteenth are separated by silence, so their onsets can be
# found to the frame. CLICK shortens decay and release to 2 ms for steps of 20 ms.
set(PERCUSSIVE_SQUARE
  --param FilterState=0 --param UnisonVoiceCount=0 --param Osc1SawtoothGain=0 --param Osc2Gain=0
  --param Osc1SquareGain=1 --param AmpAttack=0 --param AmpSustain=0)
set(PERCUSSIVE ${PERCUSSIVE_SQUARE} --param AmpDecay=0.1 --param AmpRelease=0.1)
set(CLICK ${PERCUSSIVE_SQUARE} --param AmpDecay=0.05 --param AmpRelease=0.05)
# Oscillator 2 alone as a cosine at its own octave, without FM, LFO, filter or unison: one clean
# fundamental to measure.
set(CLEAN_TONE
  --param FilterState=0 --param UnisonVoiceCount=0 --param Osc1SawtoothGain=0 --param FmAmount=0
  --param LfoAmount1=0.5 --param Osc2Octave=0.5 --param Osc2Gain=1)
# One saw through the low-pass filter (cutoff 827 Hz): its level follows the cutoff.
set(FILTERED_SAW
  --param UnisonVoiceCount=0 --param Osc2Gain=0 --param FmAmount=0 --param LfoAmount1=0.5 --param Osc1SawtoothGain=1)
# The arpeggiator on, stepping in sixteenths (ArpeggiatorSyncRate position 3 of 0..15).
set(ARPEGGIO --param ArpeggiatorState=1 --param ArpeggiatorSyncRate=0.2)
set(TEMPO_MODE --param ArpeggiatorSyncMode=0.5)
set(BEAT_MODE --param ArpeggiatorSyncMode=1)
set(FREE_MODE --param ArpeggiatorSyncMode=0)
# Onsets of the percussive patch: -50 dBFS, well above the -90 dB leak of the muted oscillators.
set(ONSETS --onset-threshold -50)
# Parameters set by the host glide in over 20 ms, and a note takes its attack time from the
# start of the render call it begins in; 50 ms of pre-roll let the patch settle first, as a
# DAW's engine has run long before play is pressed.
set(SETTLED --preroll 0.05)

#=== The demo, as the README's set-up command renders it =======================================
# A fresh instance without state, so "Electricity": every note of the demo sounds, and the
# 500 ms release has ended 0.6 s after the last note.
quarzel_host_test(instrument.demo
  ARGS render ${QUARZEL} --phrase demo --out instrument-demo.wav --expect-notes --expect-silence-after 0.6)

#=== Sample rates and block sizes ==============================================================
# Each render must be finite, sound under every note, fall silent after the release and keep
# its level in every 256-frame window within 5 % of the 32-frame render at its rate. The audio
# need not be bit-exact: phases add up per call and filter coefficients follow 64-frame chunks
# from each call's start. "Electricity" plays legato, so only its levels are compared.
# One case per rate, each against its own 32-frame render, so that the rates run side by side.
set(MATRIX_RATES 44100 48000 96000)
foreach(rate ${MATRIX_RATES})
  quarzel_host_test(instrument.demo_rates_and_blocks_${rate}
    ARGS render-matrix ${QUARZEL} --phrase demo --rates ${rate}
         --blocks 32,33,64,128,256,512,1000,1024,2048,4096
         --expect-notes --expect-silence-after 0.6 --levels-only)
endforeach()
# An arpeggio of sixteenths on the percussive patch: no step may be lost or moved, whatever the
# block size (one call may hold several steps): the same onsets within 1 frame, and the window
# levels compared with the reference moved by up to that frame. The chord in tempo mode; the
# demo's changing notes on the host's grid from 0.1 quarter notes, so that notes and steps
# fall at every place within the calls.
foreach(rate ${MATRIX_RATES})
  set(ALL_BLOCKS --rates ${rate} --blocks 32,33,64,100,128,256,512,1000,1024,2048,4096)
  quarzel_host_test(instrument.arpeggio_rates_and_blocks_${rate}
    ARGS render-matrix ${QUARZEL} --phrase chord --tail 0.5 ${PERCUSSIVE} ${ARPEGGIO} ${TEMPO_MODE} ${SETTLED}
         ${ALL_BLOCKS} --expect-notes --expect-silence-after 0.2 ${ONSETS} --min-onsets 30)
  quarzel_host_test(instrument.arpeggio_on_grid_rates_and_blocks_${rate}
    ARGS render-matrix ${QUARZEL} --phrase demo --tail 0.5 ${PERCUSSIVE} ${ARPEGGIO} ${BEAT_MODE} --start-ppq 0.1
         ${SETTLED} ${ALL_BLOCKS} --expect-notes --expect-silence-after 0.2 ${ONSETS} --min-onsets 60)
endforeach()

#=== The same audio at every block size =========================================================
# Control-rate work (coefficient updates, smoothers, phases, envelopes' rests) runs on a grid
# that continues across render calls: with the random sources seeded alike, every block size
# gives the onsets of the 32-frame render within 1 frame and its 10 ms window levels within
# 0.1 dB (1.14 %). The patches of the fault reports: "Electricity" arpeggiated in sixteenths with
# attack and release 0, and the demo through a doubled, driven, resonant filter swept by a 4 Hz
# square LFO; then a slice of the factory library (scripts/block_matrix.sh runs all of it).
set(BLOCK_MATRIX --rates 44100 --blocks 32,1,7,100,256,1024,4096,8192 --window 441 --level-tolerance 0.0114
    --onset-tolerance 1)
quarzel_host_test(instrument.blocks_arpeggio SEEDED
  ARGS render-matrix ${QUARZEL} --phrase chord --tail 0.5 ${ARPEGGIO} --param AmpAttack=0 --param AmpRelease=0
       ${BLOCK_MATRIX} --expect-notes --min-onsets 15)
quarzel_host_test(instrument.blocks_modulated_filter SEEDED
  ARGS render-matrix ${QUARZEL} --phrase demo --param-text LfoDestination1=FilterCutoff --param-text LfoWaveform=4
       --param-text LfoFreeRate=4Hz --param LfoAmount1=1 --param-text FilterResonance=6dB --param DoubleFilter=1
       --param-text PreFilterDrive=12dB ${BLOCK_MATRIX} --expect-notes)
foreach(preset "Basses/Acid Slide" "Leads/Breathy Flute" "Varnik Signature/Arc Light" "Oskar Brandt/Acid Rain"
               "Hedda Lindqvist/Brass Swell" "Yuki Tanabe/Chime Pad" "Varnik Signature/Relay" "Basses/Acid Double"
               "Oskar Brandt/Factory Floor")
  string(REGEX REPLACE "[^A-Za-z]" "_" id "${preset}")
  quarzel_host_test(instrument.blocks_presets_${id} SEEDED
    ARGS render-matrix ${QUARZEL} --preset "${preset}" --phrase demo --rates 44100 --blocks 32,7,1024,8192
         --window 441 --level-tolerance 0.0114 --onset-tolerance 1)
  quarzel_host_test(instrument.blocks_presets_${id}_arpeggio SEEDED
    ARGS render-matrix ${QUARZEL} --preset "${preset}" --phrase chord --tail 0.5 --param ArpeggiatorState=1
         --rates 44100 --blocks 32,1,100,4096 --window 441 --level-tolerance 0.0114 --onset-tolerance 1)
endforeach()

# Presets whose renders once depended on the block size, each with a phrase and the block sizes
# that showed it: a beat-synced step on a sample boundary next to a note change (Beat Grid Arp), a
# note on the first frame of a call after the amplitude envelope ended (Tabla Na), the envelopes
# cleared only where a call began in the gap between notes (Four Pole Bass), phase rounding that
# followed the call starts (Talking Bass through the swept filter).
set(FILTER_PHRASE --phrase demo --param FilterState=1 --param-text LfoDestination1=FilterCutoff
    --param-text LfoWaveform=4 --param-text LfoFreeRate=4Hz --param LfoAmount1=1)
set(ARPEGGIO_PHRASE --phrase chord --tail 0.5 --param ArpeggiatorState=1)
function(block_case id preset blocks)
  quarzel_host_test(instrument.blocks_case_${id} SEEDED
    ARGS render-matrix ${QUARZEL} --preset "${preset}" ${ARGN} --rates 44100 --blocks ${blocks}
         --window 441 --level-tolerance 0.0114 --onset-tolerance 1)
endfunction()
block_case(beat_grid_arp "Marco Vitale/Beat Grid Arp" 32,1,256 --phrase demo)
block_case(tabla_na "Suri Anand/Tabla Na" 32,7,100 ${ARPEGGIO_PHRASE})
block_case(four_pole_bass "Basses/Four Pole Bass" 32,256,4096 ${ARPEGGIO_PHRASE})
block_case(talking_bass "Rafael Okoro/Talking Bass" 32,100,1024 ${FILTER_PHRASE})

#=== Arpeggiator on the host's tempo and transport =============================================
# The held chord in sixteenths at 44.1 kHz, 1.9 s, the patch settled. A step sounds one frame
# after its trigger (the envelope's first sample is its start level), so a step on the key
# itself sounds on frame 1.
function(arpeggio_test name)
  cmake_parse_arguments(ARG "" "" "RENDER;EXPECT" ${ARGN})
  quarzel_host_test(instrument.arpeggio_${name}_render SETUP instrument_arpeggio_${name}
    ARGS render ${QUARZEL} --phrase chord --rate 44100 --seconds 1.9 ${ARPEGGIO} ${SETTLED} ${ARG_RENDER}
         --out instrument-arpeggio-${name}.wav)
  quarzel_host_test(instrument.arpeggio_${name} REQUIRES instrument_arpeggio_${name}
    ARGS analyse instrument-arpeggio-${name}.wav ${ONSETS} ${ARG_EXPECT})
endfunction()

# Tempo mode, 120 BPM: a step every 125 ms, 5512 frames (5512.5, counted down to whole frames),
# the first on the key.
arpeggio_test(tempo_120 RENDER ${PERCUSSIVE} ${TEMPO_MODE}
  EXPECT --expect-first-onset 1 --expect-onsets 16 --expect-onset-spacing 5512)
# The tempo comes from the host: 90 BPM gives 7350 frames.
arpeggio_test(tempo_90 RENDER ${PERCUSSIVE} ${TEMPO_MODE} --tempo 90
  EXPECT --expect-first-onset 1 --expect-onsets 12 --expect-onset-spacing 7350)
# Beat mode follows the host's sixteenth grid: 5512.5 frames apart, so 5512 and 5513 alternate.
arpeggio_test(beat_120 RENDER ${PERCUSSIVE} ${BEAT_MODE}
  EXPECT --expect-first-onset 1 --expect-onsets 16 --expect-onset-spacing 5512)
# Starting at 0.1 quarter notes, the first step waits for the grid at 0.25: 0.15 quarter notes
# = 3307.5 frames, the trigger on frame 3307, its sound on 3308.
arpeggio_test(beat_from_position RENDER ${PERCUSSIVE} ${BEAT_MODE} --start-ppq 0.1
  EXPECT --expect-first-onset 3308 --expect-onsets 15 --expect-onset-spacing 5512)
# A stopped transport gives no grid: beat mode counts from the key, like tempo mode.
arpeggio_test(beat_stopped RENDER ${PERCUSSIVE} ${BEAT_MODE} --start-ppq 0.1 --stopped
  EXPECT --expect-first-onset 1 --expect-onsets 16 --expect-onset-spacing 5512)
# Free mode follows ArpeggiatorFreeRate, whatever the tempo: its minimum, 20 ms, is 882 frames;
# 0.25 normalised is 20 + 3980 x 0.25^3 = 82.1875 ms, 3624 frames.
arpeggio_test(free_20ms RENDER ${CLICK} ${FREE_MODE} --param ArpeggiatorFreeRate=0 --tempo 90
  EXPECT --expect-first-onset 1 --expect-onsets 95 --expect-onset-spacing 882)
arpeggio_test(free_82ms RENDER ${PERCUSSIVE} ${FREE_MODE} --param ArpeggiatorFreeRate=0.25
  EXPECT --expect-first-onset 1 --expect-onsets 24 --expect-onset-spacing 3624)

# Beat mode in eighths at 48 kHz and 120 BPM (a step every 12000 frames): a chord at 1.0 s (frame
# 48000) with the host's grid point shifted around it. A grid step lands on the frame whose end
# reaches the grid point, often one frame before a key placed on it, and a DAW delivers the key a
# frame or a block after the grid point; a key up to 5 ms (240 frames) after a grid step starts the
# sequence on that step, at the key (its sound one frame later). A key before the grid point waits
# for it, one further after waits for the next step. The key sits at the start of a call (blocks
# of 32), in the middle (512: frame 384) and late in it (4096: frame 2944).
function(beat_catch_test name grid_offset expected_onset)
  # Start position so that a grid point falls grid_offset frames after the key (0.5 quarter notes
  # per step, 24000 frames per quarter note).
  math(EXPR shift "24000 * 1000000 / 2 - ${grid_offset} * 1000000")
  math(EXPR micro "(${shift} / 24000) % 1000000")
  string(LENGTH "${micro}" digits)
  math(EXPR pad "6 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  set(start_ppq "0.${zeros}${micro}")
  foreach(block 32 512 4096)
    quarzel_host_test(instrument.beat_catch_${name}_${block}_render SETUP instrument_beat_catch_${name}_${block}
      ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds 1.6 ${PERCUSSIVE} ${ARPEGGIO} ${BEAT_MODE}
           --param-text ArpeggiatorSyncRate=1/8 --start-ppq ${start_ppq} ${SETTLED}
           --midi-event 1.0:90,3C,64 --midi-event 1.0:90,40,64 --midi-event 1.0:90,43,64
           --out instrument-beat-catch-${name}-${block}.wav)
    quarzel_host_test(instrument.beat_catch_${name}_${block} REQUIRES instrument_beat_catch_${name}_${block}
      ARGS analyse instrument-beat-catch-${name}-${block}.wav ${ONSETS} --expect-first-onset ${expected_onset})
  endforeach()
endfunction()
beat_catch_test(on_key 0 48001)
beat_catch_test(1_frame_before -1 48001)
beat_catch_test(4ms_before -192 48001)
beat_catch_test(10ms_before -480 59521)
beat_catch_test(1ms_after 48 48049)

#=== Arpeggiator rate changes ==================================================================
# The rate automated while the arpeggio plays, the way a DAW hands a VST3 plug-in its automation
# (the new value with the block that holds its point, taken at the block's start) and the way the
# engine takes it over (a ramp over 20 ms): a new rate never drops a step. The step that was due
# plays where it was due (on the host's grid in beat mode, at the end of the running step in tempo
# and free mode) unless the new rate puts one earlier, and the new rate goes on from there; a
# change on the beat, where a step is due on both rates, keeps that step. One held key, 120 BPM at
# 48 kHz from 1/8 (free mode: from 229.9 ms, 11034 frames), twelve changes in turn on a step, 10 ms
# before one and 50 ms after one, between 1/8, 1/16 and 1/4 (free mode: 0.375, 0.25 and 0.5,
# 11034, 3945 and 24839 frames), placed so that blocks of 1, 32, 256 and 4096 frames all hand each
# over on the same side of the steps around it. Every onset is listed, within one frame.
# `option` is automation (normalised values) or automation-text.
function(rate_change_test name blocks seconds option parameter changes onsets)
  set(automation)
  foreach(change ${changes})
    list(APPEND automation --${option} "${change}")
  endforeach()
  string(REPLACE "=" ":${parameter}=" automation "${automation}")
  foreach(block ${blocks})
    set(id instrument_arpeggio_rate_change_${name}_${block})
    quarzel_host_test(instrument.arpeggio_rate_change_${name}_${block}_render SETUP ${id}
      ARGS render ${QUARZEL} --rate 48000 --block ${block} --seconds ${seconds} ${PERCUSSIVE} ${ARGN}
           ${SETTLED} --midi-event 0:90,3C,64 ${automation} --out instrument-arpeggio-rate-change-${name}-${block}.wav)
    quarzel_host_test(instrument.arpeggio_rate_change_${name}_${block} REQUIRES ${id}
      ARGS analyse instrument-arpeggio-rate-change-${name}-${block}.wav ${ONSETS} --expect-onset-times ${onsets})
  endforeach()
endfunction()
# In beat mode a step sounds on its grid point (its trigger on the frame before).
rate_change_test(beat "1;32;256;4096" 13.55 automation-text ArpeggiatorSyncRate
  "0.75=1/16;1.49=1/8;4.05=1/4;5=1/8;5.74=1/16;7.3=1/8;8=1/4;8.99=1/8;9.8=1/16;10.5=1/8;11.49=1/4;12.55=1/8"
  0.000021,0.25,0.5,0.75,0.875,1,1.125,1.25,1.375,1.5,1.75,2,2.25,2.5,2.75,3,3.25,3.5,3.75,4,4.25,4.5,5,5.25,5.5,5.75,5.875,6,6.125,6.25,6.375,6.5,6.625,6.75,6.875,7,7.125,7.25,7.375,7.5,7.75,8,8.5,9,9.25,9.5,9.75,9.875,10,10.125,10.25,10.375,10.5,10.75,11,11.25,11.5,12,12.5,12.75,13,13.25,13.5
  --param ArpeggiatorState=1 ${BEAT_MODE} --param-text ArpeggiatorSyncRate=1/8)
# The change of the report: 1/8 to 1/16 on beat 8 (4 s), where the step is due on both rates, in
# blocks that begin 4.2 ms (700 frames) and 10.7 ms (1024) before it, so that the new rate arrives
# just before the beat.
rate_change_test(beat_8 "700;1024" 4.45 automation-text ArpeggiatorSyncRate "4=1/16"
  0.000021,0.25,0.5,0.75,1,1.25,1.5,1.75,2,2.25,2.5,2.75,3,3.25,3.5,3.75,4,4.125,4.25,4.375
  --param ArpeggiatorState=1 ${BEAT_MODE} --param-text ArpeggiatorSyncRate=1/8)
# In tempo and free mode a step sounds one frame after the frame it falls on.
rate_change_test(tempo "1;32;256;4096" 10.425 automation-text ArpeggiatorSyncRate
  "0.75=1/16;1.365=1/8;2.175=1/4;2.875=1/8;3.615=1/16;4.3=1/8;5.125=1/4;6.115=1/8;6.925=1/16;7.625=1/8;8.365=1/4;9.425=1/8"
  0.000021,0.250021,0.500021,0.750021,0.875021,1.000021,1.125021,1.250021,1.375021,1.625021,1.875021,2.125021,2.375021,2.875021,3.125021,3.375021,3.625021,3.750021,3.875021,4.000021,4.125021,4.250021,4.375021,4.625021,4.875021,5.125021,5.625021,6.125021,6.375021,6.625021,6.875021,7.000021,7.125021,7.250021,7.375021,7.500021,7.625021,7.875021,8.125021,8.375021,8.875021,9.375021,9.625021,9.875021,10.125021,10.375021
  --param ArpeggiatorState=1 ${TEMPO_MODE} --param-text ArpeggiatorSyncRate=1/8)
rate_change_test(free "1;32;256;4096" 11.046 automation ArpeggiatorFreeRate
  "0.689625=0.25;1.337125=0.375;2.08675=0.5;2.784104=0.375;3.463729=0.25;5.167479=0.375;5.889292=0.5;6.91425=0.375;7.663875=0.25;8.271375=0.375;8.951=0.5;10.045958=0.375"
  0.000021,0.229896,0.459771,0.689646,0.771833,0.854021,0.936208,1.018396,1.100583,1.182771,1.264958,1.347146,1.577021,1.806896,2.036771,2.266646,2.784125,3.014,3.243875,3.47375,3.555938,3.638125,3.720312,3.8025,3.884688,3.966875,4.049062,4.13125,4.213438,4.295625,4.377813,4.46,4.542187,4.624375,4.706563,4.78875,4.870938,4.953125,5.035312,5.1175,5.199687,5.429563,5.659438,5.889312,6.406792,6.924271,7.154146,7.384021,7.613896,7.696083,7.778271,7.860458,7.942646,8.024833,8.107021,8.189208,8.271396,8.501271,8.731146,8.961021,9.4785,9.995979,10.225854,10.455729,10.685604,10.915479
  --param ArpeggiatorState=1 ${FREE_MODE} --param ArpeggiatorFreeRate=0.375)

#=== MPE =======================================================================================
# The "mpe" phrase plays one note on each of the channels 2 to 16, one per beat (0.5 s at 120 BPM)
# for 0.4 s, each bent by its own amount up to the full 48 semitones either way; the next
# channel's bend arrives 0.25 s into each note. The pitch must be the bent note before and after
# that (a bend on one channel leaves the others alone). Expected: 440 Hz x 2^((n - 69) / 12) for
# the sounding note n, ending with 68.994 (note 21 bent by 16383, 47.994 semitones).
set(MPE_PITCHES 220.000 440.000 261.626 329.628 391.995 293.665 493.883 349.228 233.082 523.251
                246.942 311.127 369.994 415.305 439.851)
function(seconds_text out milliseconds)
  math(EXPR whole "${milliseconds} / 1000")
  math(EXPR fraction "${milliseconds} % 1000 + 1000")
  string(SUBSTRING "${fraction}" 1 3 fraction)
  set(${out} "${whole}.${fraction}" PARENT_SCOPE)
endfunction()
set(mpe_expectations)
set(note_start 0)
foreach(hz ${MPE_PITCHES})
  foreach(span "50;240" "270;390")
    list(GET span 0 from)
    list(GET span 1 to)
    math(EXPR from "${note_start} + ${from}")
    math(EXPR to "${note_start} + ${to}")
    seconds_text(from ${from})
    seconds_text(to ${to})
    list(APPEND mpe_expectations --expect-pitch ${from}:${to}=${hz})
  endforeach()
  math(EXPR note_start "${note_start} + 500")
endforeach()
quarzel_host_test(instrument.mpe_pitch_bend_render SETUP instrument_mpe
  ARGS render ${QUARZEL} --phrase mpe --tail 0.5 ${CLEAN_TONE} --expect-notes --out instrument-mpe.wav)
quarzel_host_test(instrument.mpe_pitch_bend REQUIRES instrument_mpe
  ARGS analyse instrument-mpe.wav ${mpe_expectations} --pitch-tolerance 5)

# Pressure and slide (controller 74) on channel 3 must reach their routes, while the same
# message on channel 4 changes nothing: a note on channel 3 from 0 to 1.0 s at 48 kHz, the
# message on channel 4 at 0.3 s and on channel 3 at 0.6 s.
function(pressure_test name)
  cmake_parse_arguments(ARG "" "" "RENDER;EXPECT" ${ARGN})
  quarzel_host_test(instrument.${name}_render SETUP instrument_${name}
    ARGS render ${QUARZEL} --seconds 1.3 ${ARG_RENDER}
         --midi-event 0:92,45,64 --midi-event 0.3:D3,7F --midi-event 0.6:D2,7F --midi-event 1.0:82,45,40
         --out instrument-${name}.wav)
  quarzel_host_test(instrument.${name} REQUIRES instrument_${name}
    ARGS analyse instrument-${name}.wav ${ARG_EXPECT})
endfunction()

# Full pressure on route 1 to Volume at -100 %: the volume falls to its -60 dB floor, from
# about -15 to about -72 dBFS (pressure glides over 80 ms).
pressure_test(mpe_pressure_to_volume
  RENDER ${CLEAN_TONE} --param PressureDestination1=0.04 --param PressureAmount1=0
  EXPECT --expect-rms 0.1:0.3=-20:-10 --expect-rms 0.4:0.6=-20:-10 --expect-rms 0.75:1.0=-78:-66
         --expect-pitch 0.4:0.6=440)
# Route 2 to FilterCutoff at -100 %: the cutoff falls to 20 Hz and takes the saw's level with it.
pressure_test(mpe_pressure_to_cutoff
  RENDER ${FILTERED_SAW} --param PressureDestination2=0.8 --param PressureAmount2=0
  EXPECT --expect-rms 0.1:0.3=-26:-14 --expect-rms 0.4:0.6=-26:-14 --expect-rms 0.75:1.0=-85:-55)
# Slide on route 1 to Pitch at +100 % (12 semitones at full slide): 127 plays an octave up; at
# 1.0 s slide 64 (64/127 of an octave up) while the note is still held, released at 1.4 s.
quarzel_host_test(instrument.mpe_slide_to_pitch_render SETUP instrument_mpe_slide_to_pitch
  ARGS render ${QUARZEL} --seconds 1.6 ${CLEAN_TONE} --param SlideDestination1=0.08 --param SlideAmount1=1
       --midi-event 0:92,45,64 --midi-event 0.3:B3,4A,7F --midi-event 0.6:B2,4A,7F --midi-event 1.0:B2,4A,40
       --midi-event 1.4:82,45,40 --out instrument-mpe-slide-to-pitch.wav)
quarzel_host_test(instrument.mpe_slide_to_pitch REQUIRES instrument_mpe_slide_to_pitch
  ARGS analyse instrument-mpe-slide-to-pitch.wav --expect-pitch 0.1:0.3=440 --expect-pitch 0.4:0.6=440
       --expect-pitch 0.7:1.0=880 --expect-pitch 1.1:1.38=623.954)
# Slide on route 2 to FilterCutoff at -100 %.
quarzel_host_test(instrument.mpe_slide_to_cutoff_render SETUP instrument_mpe_slide_to_cutoff
  ARGS render ${QUARZEL} --seconds 1.3 ${FILTERED_SAW} --param SlideDestination2=0.8 --param SlideAmount2=0
       --midi-event 0:92,45,64 --midi-event 0.3:B3,4A,7F --midi-event 0.6:B2,4A,7F --midi-event 1.0:82,45,40
       --out instrument-mpe-slide-to-cutoff.wav)
quarzel_host_test(instrument.mpe_slide_to_cutoff REQUIRES instrument_mpe_slide_to_cutoff
  ARGS analyse instrument-mpe-slide-to-cutoff.wav
       --expect-rms 0.1:0.3=-26:-14 --expect-rms 0.4:0.6=-26:-14 --expect-rms 0.75:1.0=-85:-55)

#=== The checks fail when they should ==========================================================
# A moved arpeggio (on the grid from 0.1 quarter notes instead of from the key) is told apart.
quarzel_host_test(instrument.moved_notes_reported EXIT 1
  REQUIRES "instrument_arpeggio_tempo_120;instrument_arpeggio_beat_from_position"
  REGEX "FAILED: .*the levels of .*FAILED: .*(onsets lie at the same frames|they part at frame)"
  ARGS compare-wav instrument-arpeggio-tempo_120.wav instrument-arpeggio-beat_from_position.wav ${ONSETS})
# Channel 9's note is not bent: F4, 349.228 Hz, 4 semitones below 440 Hz.
quarzel_host_test(instrument.wrong_pitch_reported EXIT 1 REQUIRES instrument_mpe
  REGEX "FAILED: pitch from 3\\.550 to 3\\.740 s is 349\\.2[0-9]* Hz, -400\\.0 cents from 440\\.000 Hz"
  ARGS analyse instrument-mpe.wav --expect-pitch 3.55:3.74=440)
quarzel_host_test(instrument.sound_after_release_reported EXIT 1
  REGEX "FAILED: every sample from 8\\.100000 s on is 0 \\(the last sound is at 8\\.[0-9]+ s\\)"
  ARGS render ${QUARZEL} --phrase demo --out instrument-demo-short-release.wav --expect-silence-after 0.1)
quarzel_host_test(instrument.silent_note_reported EXIT 1
  REGEX "FAILED: 1 of 1 notes stay below -60\\.0 dBFS, the first note 69 on channel 3"
  ARGS render ${QUARZEL} --seconds 0.5 --param Volume=0 --param VelocityAmpLevel=1 ${SETTLED} --midi-event 0:92,45,01
       --midi-event 0.4:82,45,00 --out instrument-silent-note.wav --expect-notes)
quarzel_host_test(instrument.incomplete_midi_event EXIT 2
  REGEX "MIDI event \"0\\.1:92,45\": status 92 takes 3 bytes, got 2"
  ARGS render ${QUARZEL} --midi-event 0.1:92,45 --out instrument-never-written.wav)
