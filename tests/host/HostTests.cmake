# Host-level tests: QuarzelHost (tools/host) loads the built VST3 bundles the way a DAW does.
# Included by tests/CMakeLists.txt when the plug-in is built. The default target builds the
# host, the plug-in and the probe, so a plain `ninja` prepares everything these tests run.
if(NOT TARGET QuarzelHost OR NOT TARGET Quarzel_VST3)
  return()
endif()

# A probe instrument that turns the MIDI, transport and parameters it receives into audio, so
# the host's own delivery of them can be checked sample by sample.
# It is also the host's reference for cost; emulate_cc gives it the MIDI-controller parameters
# JUCE's VST3 client adds (16 channels x 130, as VARNIK Quarzel carries them), so that measured
# against it the host's walk over them counts as the host's share of a render call
# (bench/host/cost.sh). Its JUCE is the host's compiled copy (quarzel_host_juce, tools/host).
function(quarzel_probe target product code emulate_cc)
  juce_add_plugin(${target}
    COMPANY_NAME "Quarzel Tests"
    PRODUCT_NAME "${product}"
    VERSION 0.1.0
    PLUGIN_MANUFACTURER_CODE Qtst
    PLUGIN_CODE ${code}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Instrument
    FORMATS VST3)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/probe/ProbeProcessor.cpp)
  target_compile_definitions(${target} PUBLIC
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=${emulate_cc})
  target_link_libraries(${target}
    PRIVATE quarzel_host_juce
    PUBLIC juce::juce_recommended_config_flags)
  target_compile_options(${target} PRIVATE ${QUARZEL_WARNINGS})
endfunction()

quarzel_probe(QuarzelProbe "Quarzel Probe" Prbe 0)
quarzel_probe(QuarzelProbeCC "Quarzel Probe CC" Prbc 1)

set(QUARZEL $<GENEX_EVAL:$<TARGET_PROPERTY:Quarzel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>)
set(PROBE $<GENEX_EVAL:$<TARGET_PROPERTY:QuarzelProbe_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>)
set(HOST_DATA ${CMAKE_CURRENT_LIST_DIR}/data)
set(HOST_OUT ${CMAKE_CURRENT_BINARY_DIR}/host-output)
# A home of their own: the plug-in writes its settings file and preset folders there.
set(HOST_HOME ${CMAKE_BINARY_DIR}/test-home-host)
file(MAKE_DIRECTORY ${HOST_OUT})

# quarzel_host_test(NAME ARGS host-arguments... [XVFB] [SEEDED]
#                   [SETUP fixture] [REQUIRES fixtures...] [EXIT code] [REGEX output-regex])
# Runs QuarzelHost in the output folder. Without EXIT/REGEX the host's exit code decides;
# with them RunHost.cmake checks the exit code and the output. The X display is removed:
# the host and the plug-in run headless. With XVFB they run on a private Xvfb server of
# their own instead (tools/xvfb/XvfbRun), and the test gets the label "xvfb". The plug-in
# stays off the network. SEEDED seeds the engine's random sources alike (QUARZEL_RANDOM_SEED).
function(quarzel_host_test name)
  cmake_parse_arguments(ARG "XVFB;SEEDED" "SETUP;EXIT;REGEX" "ARGS;REQUIRES" ${ARGN})
  set(test host.${name})
  set(labels host)
  set(runner)
  if(ARG_XVFB)
    set(labels host xvfb)
    set(runner $<TARGET_FILE:XvfbRun> --)
  endif()
  if(DEFINED ARG_EXIT OR DEFINED ARG_REGEX)
    if(NOT DEFINED ARG_EXIT)
      set(ARG_EXIT 0)
    endif()
    set(regex_option)
    if(DEFINED ARG_REGEX)
      set(regex_option "-DEXPECT_REGEX=${ARG_REGEX}")
    endif()
    add_test(NAME ${test}
      COMMAND ${CMAKE_COMMAND} -DEXPECT_EXIT=${ARG_EXIT} ${regex_option}
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/scripts/RunHost.cmake -- ${runner} $<TARGET_FILE:QuarzelHost> ${ARG_ARGS}
      WORKING_DIRECTORY ${HOST_OUT})
  else()
    add_test(NAME ${test} COMMAND ${runner} $<TARGET_FILE:QuarzelHost> ${ARG_ARGS} WORKING_DIRECTORY ${HOST_OUT})
  endif()
  set_tests_properties(${test} PROPERTIES
    LABELS "${labels}"
    TIMEOUT 120
    ENVIRONMENT "HOME=${HOST_HOME};XDG_CONFIG_HOME=${HOST_HOME}/.config;XDG_DOCUMENTS_DIR=${HOST_HOME}/Documents;QUARZEL_DISABLE_WEB_FETCH=1"
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  if(ARG_SEEDED)
    # The engine's random sources seeded alike, so that renders compare draw for draw.
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QUARZEL_RANDOM_SEED=1")
  endif()
  if(ARG_SETUP)
    set_tests_properties(${test} PROPERTIES FIXTURES_SETUP ${ARG_SETUP})
  endif()
  if(ARG_REQUIRES)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${ARG_REQUIRES}")
  endif()
endfunction()

#=== VARNIK Quarzel, as built ==================================================================
quarzel_host_test(quarzel.identity ARGS check-identity ${QUARZEL}
  --vendor VARNIK --name "VARNIK Quarzel" --version 1.4.0 --category "Instrument|Synth"
  --inputs 0 --outputs 1 --output-name Output --output-channels 2 --midi yes --latency 0 --tail 0)
quarzel_host_test(quarzel.identity_mismatch_reported EXIT 1
  REGEX "FAILED: version is \"1\\.4\\.0\", expected \"9\\.9\\.9\""
  ARGS check-identity ${QUARZEL} --vendor VARNIK --version 9.9.9)
# 75 automatable parameters and the bypass parameter JUCE's VST3 client adds.
quarzel_host_test(quarzel.parameters ARGS params ${QUARZEL} --expect-count 76 --expect ${HOST_DATA}/quarzel-parameters.tsv)

# The demo phrase with the host's defaults (48 kHz, 512-frame blocks, 120 BPM):
# four bars plus a one-second tail.
quarzel_host_test(quarzel.render_demo SETUP quarzel_demo
  ARGS render ${QUARZEL} --phrase demo --out quarzel-demo.wav)
quarzel_host_test(quarzel.demo_file REQUIRES quarzel_demo
  ARGS wav-info quarzel-demo.wav --expect-rate 48000 --expect-channels 2 --expect-frames 432000 --expect-sound)

# Without notes the instrument stays silent.
quarzel_host_test(quarzel.render_without_notes SETUP quarzel_silence
  ARGS render ${QUARZEL} --phrase none --seconds 2 --rate 96000 --block 4096 --out quarzel-silence.wav)
quarzel_host_test(quarzel.silence_file REQUIRES quarzel_silence
  ARGS wav-info quarzel-silence.wav --expect-rate 96000 --expect-channels 2 --expect-frames 192000 --expect-silence)

# Mono output bus, odd block size: the chord (8 beats at 120 BPM) plus a 0.25 s tail at 44.1 kHz.
quarzel_host_test(quarzel.render_mono_odd_blocks SETUP quarzel_mono
  ARGS render ${QUARZEL} --channels 1 --rate 44100 --block 33 --phrase chord --tail 0.25 --out quarzel-mono.wav)
quarzel_host_test(quarzel.mono_file REQUIRES quarzel_mono
  ARGS wav-info quarzel-mono.wav --expect-rate 44100 --expect-channels 1 --expect-frames 187425 --expect-sound)

quarzel_host_test(quarzel.state_roundtrip ARGS state-roundtrip ${QUARZEL} --random-params 11 --param Bypass=1)
quarzel_host_test(quarzel.state_save_default SETUP quarzel_states
  ARGS state-save ${QUARZEL} --out quarzel-default.state)
quarzel_host_test(quarzel.state_save_default_again SETUP quarzel_states
  ARGS state-save ${QUARZEL} --out quarzel-default-again.state)
quarzel_host_test(quarzel.state_save_bypassed SETUP quarzel_states
  ARGS state-save ${QUARZEL} --param Bypass=1 --out quarzel-bypassed.state)
quarzel_host_test(quarzel.default_state_is_reproducible REQUIRES quarzel_states
  ARGS state-compare quarzel-default.state quarzel-default-again.state)
quarzel_host_test(quarzel.state_difference_reported REQUIRES quarzel_states EXIT 1
  REGEX "FAILED: the plug-in component states are identical"
  ARGS state-compare quarzel-default.state quarzel-bypassed.state)
quarzel_host_test(quarzel.state_load REQUIRES quarzel_states EXIT 0
  REGEX "\n[0-9]+\t1652125811\tBypass\t1\\.000000\tOn\n"
  ARGS state-load ${QUARZEL} --in quarzel-bypassed.state)
quarzel_host_test(quarzel.state_dump REQUIRES quarzel_states EXIT 0
  REGEX "JUCE private section: [0-9]+ bytes: Bypass=1"
  ARGS state-dump quarzel-bypassed.state)

#=== The host's own errors =====================================================================
quarzel_host_test(missing_bundle EXIT 1 REGEX "error: plug-in bundle not found"
  ARGS info ${HOST_OUT}/no-such-plugin.vst3)
quarzel_host_test(unknown_option EXIT 2 REGEX "unknown or unused option\\(s\\): --bogus"
  ARGS render ${QUARZEL} --out x.wav --bogus 1)
quarzel_host_test(unknown_parameter EXIT 1 REGEX "no parameter named or with id \"Nope\""
  ARGS render ${QUARZEL} --out x.wav --param Nope=1)
quarzel_host_test(not_a_state EXIT 1 REGEX "not a VST3 plug-in state"
  ARGS state-load ${QUARZEL} --in ${HOST_DATA}/two-notes.mid)

#=== The probe: what the host delivers, checked sample by sample ==============================
# Channel 0 is the Level while a note is held; channel 1 the position in the bar (probe/ProbeProcessor.cpp).
quarzel_host_test(probe.parameters ARGS params ${PROBE} --expect-count 4 --expect ${HOST_DATA}/probe-parameters.tsv)
quarzel_host_test(probe.parameter_mismatch_reported EXIT 1
  REGEX "FAILED: Level: default_text is \"0\\.2500000\", expected \"0\\.5\".*FAILED: Echo MIDI: steps is \"2\", expected \"3\""
  ARGS params ${PROBE} --expect ${HOST_DATA}/probe-parameters-wrong.tsv)

# One note of 4 beats at 90 BPM: held from frame 0 to 117599 at 44.1 kHz, in 100-frame blocks.
quarzel_host_test(probe.note_timing SETUP probe_note
  ARGS render ${PROBE} --phrase note --tempo 90 --rate 44100 --block 100 --tail 0.5 --out probe-note.wav)
quarzel_host_test(probe.note_timing_file REQUIRES probe_note
  ARGS wav-info probe-note.wav --expect-frames 139650
       --expect-sample 0:0=0.25 --expect-sample 117599:0=0.25 --expect-sample 117600:0=0
       --expect-sample 29400:1=1 --expect-sample 73500:1=2.5)

# MIDI file ticks follow the host's tempo (the file's own 60 BPM tempo map is not used):
# notes on beats 1 and 3 at 120 BPM start at frames 24000 and 72000.
quarzel_host_test(probe.midi_file SETUP probe_midi_file
  ARGS render ${PROBE} --midi ${HOST_DATA}/two-notes.mid --tempo 120 --block 256 --tail 0.5 --out probe-midi-file.wav)
quarzel_host_test(probe.midi_file_timing REQUIRES probe_midi_file
  ARGS wav-info probe-midi-file.wav --expect-frames 120000
       --expect-sample 23999:0=0 --expect-sample 24000:0=0.25 --expect-sample 47999:0=0.25 --expect-sample 48000:0=0
       --expect-sample 71999:0=0 --expect-sample 72000:0=0.25 --expect-sample 95999:0=0.25 --expect-sample 96000:0=0)

# Parameters set by the host reach the processor, as normalised values and as texts.
quarzel_host_test(probe.parameter_value SETUP probe_parameter_value
  ARGS render ${PROBE} --phrase note --seconds 0.1 --param Level=0.5 --out probe-level-value.wav)
quarzel_host_test(probe.parameter_value_heard REQUIRES probe_parameter_value
  ARGS wav-info probe-level-value.wav --expect-sample 0:0=0.5 --expect-sample 4799:0=0.5)
quarzel_host_test(probe.parameter_text SETUP probe_parameter_text
  ARGS render ${PROBE} --phrase note --seconds 0.1 --param-text Level=0.75 --out probe-level-text.wav)
quarzel_host_test(probe.parameter_text_heard REQUIRES probe_parameter_text
  ARGS wav-info probe-level-text.wav --expect-sample 0:0=0.75)

# Transport: tempo, time signature, start position and the playing flag.
quarzel_host_test(probe.transport_7_8 SETUP probe_transport_7_8
  ARGS render ${PROBE} --phrase note --tempo 120 --timesig 7/8 --seconds 3 --out probe-7-8.wav)
quarzel_host_test(probe.transport_7_8_positions REQUIRES probe_transport_7_8
  ARGS wav-info probe-7-8.wav --expect-sample 24000:1=1 --expect-sample 96000:1=0.5 --expect-sample 120000:1=1.5)
quarzel_host_test(probe.transport_start SETUP probe_transport_start
  ARGS render ${PROBE} --phrase note --tempo 60 --timesig 3/4 --start-ppq 1.5 --seconds 3 --out probe-start.wav)
quarzel_host_test(probe.transport_start_positions REQUIRES probe_transport_start
  ARGS wav-info probe-start.wav --expect-sample 0:1=1.5 --expect-sample 48000:1=2.5 --expect-sample 96000:1=0.5)
quarzel_host_test(probe.transport_stopped SETUP probe_transport_stopped
  ARGS render ${PROBE} --phrase note --stopped --start-ppq 5.5 --seconds 1 --out probe-stopped.wav)
quarzel_host_test(probe.transport_stopped_positions REQUIRES probe_transport_stopped
  ARGS wav-info probe-stopped.wav --expect-sample 0:1=-2.5 --expect-sample 47999:1=-2.5 --expect-sample 47999:0=0.25)

# The render's checks fail when they should.
quarzel_host_test(probe.midi_left_in_buffer_reported EXIT 1
  REGEX "FAILED: the MIDI buffer held 2 event\\(s\\) after 2 block\\(s\\)"
  ARGS render ${PROBE} --phrase note --param "Echo MIDI=1" --out probe-echo.wav)
quarzel_host_test(probe.sound_where_silence_expected EXIT 1 REGEX "FAILED: the output is silent"
  ARGS render ${PROBE} --phrase note --expect-silence --out probe-not-silent.wav)

# State: a full round trip, and a render from a saved state.
quarzel_host_test(probe.state_roundtrip
  ARGS state-roundtrip ${PROBE} --random-params 7 --param Level=0.125 --param-text Steps=3)
quarzel_host_test(probe.state_save SETUP probe_state
  ARGS state-save ${PROBE} --param Level=0.5 --out probe-level.state)
quarzel_host_test(probe.render_from_state REQUIRES probe_state SETUP probe_state_render
  ARGS render ${PROBE} --state probe-level.state --phrase note --seconds 0.1 --out probe-from-state.wav)
quarzel_host_test(probe.render_from_state_heard REQUIRES probe_state_render
  ARGS wav-info probe-from-state.wav --expect-sample 0:0=0.5)
