# Host-level tests of the values a host sees: exact restored values, texts typed in a host,
# values a host sets between steps or as NaN, and hostile states. Uses quarzel_host_test from
# HostTests.cmake.
if(NOT COMMAND quarzel_host_test)
  return()
endif()

set(STATES ${HOST_OUT}/host-value-states)
add_test(NAME host.values.make_states
  COMMAND ${CMAKE_COMMAND} -DOUT=${STATES} -P ${CMAKE_CURRENT_LIST_DIR}/scripts/MakeHostStates.cmake)
set_tests_properties(host.values.make_states PROPERTIES LABELS host FIXTURES_SETUP host_value_states)

# A restored state lands on its exact values, made legal: NaN and infinity give the defaults,
# the first of two ids counts, a switch at 0.22 is off; unknown ids are neither kept nor saved,
# and a state without a preset name is saved as "Default" (under 10 kB: the 2000 unknown ids of
# the restored text are gone).
quarzel_host_test(values.restore_exact REQUIRES host_value_states SETUP host_value_resaved
  REGEX "\tVolume\t[0-9.]+\t-3dB\n.*\tGlide\t0\\.000000\t0ms\n.*\tRetrigger\t0\\.000000\tOff\n.*\tAmpRelease\t[0-9.]+\t500ms\n.*\tFilterCutoff\t[0-9.]+\t827Hz\n"
  ARGS state-load ${QUARZEL} --processor-text ${STATES}/exact.xml --out ${STATES}/exact-resaved.state)
quarzel_host_test(values.resaved_exact REQUIRES host_value_resaved
  REGEX "processor data: [0-9][0-9][0-9][0-9] bytes\n.*<Parameters PresetName=\"Default\" HasPresetBeenModified=\"0\">.*<PARAM id=\"FilterCutoff\" value=\"826\\.52001953125\"/>.*</Parameters>"
  ARGS state-dump ${STATES}/exact-resaved.state)
quarzel_host_test(values.long_preset_name REQUIRES host_value_states SETUP host_value_long_name
  REGEX "\tVolume\t[0-9.]+\t-10dB\n"
  ARGS state-load ${QUARZEL} --processor-text ${STATES}/long-name.xml --out ${STATES}/long-name-resaved.state)
quarzel_host_test(values.long_preset_name_not_saved REQUIRES host_value_long_name
  REGEX "processor data: [0-9][0-9][0-9][0-9] bytes\n.*<Parameters PresetName=\"Default\""
  ARGS state-dump ${STATES}/long-name-resaved.state)
# 40000 levels: refused before parsing; the instance keeps its preset (Electricity: -2.5 dB).
quarzel_host_test(values.deep_state_is_refused REQUIRES host_value_states
  REGEX "\tVolume\t[0-9.]+\t-2dB\n"
  ARGS state-load ${QUARZEL} --processor-text ${STATES}/deep.xml)

# Texts typed in a host read in the units the parameter shows; "nan" and junk change nothing
# (FilterCutoff keeps Electricity's 826.52 Hz).
quarzel_host_test(values.typed_texts
  REGEX "\tVibratoSpeed\t[0-9.]+\t125ms\n.*\tArpeggiatorFreeRate\t[0-9.]+\t1\\.0s\n.*\tFilterType\t[0-9.]+\t2\n.*\tFilterCutoff\t[0-9.]+\t827Hz\n.*\tLfoSyncRate\t[0-9.]+\t1/8\n"
  ARGS state-save ${QUARZEL} --out values-typed.state --param-text VibratoSpeed=125ms --param-text ArpeggiatorFreeRate=1.0s
       --param-text FilterType=2 --param-text FilterCutoff=nan --param-text FilterCutoff=loud --param-text LfoSyncRate=1/8)
# NaN sent by a host changes nothing and is never saved.
quarzel_host_test(values.nan_from_the_host SETUP host_value_nan
  ARGS state-save ${QUARZEL} --out values-nan.state --param-unchecked Volume=nan --param-unchecked FilterCutoff=nan
       --param-unchecked Retrigger=nan)
quarzel_host_test(values.nan_not_saved REQUIRES host_value_nan
  REGEX "<PARAM id=\"Volume\" value=\"-2\\.5\"/>.*<PARAM id=\"FilterCutoff\" value=\"826\\.52001953125\"/>"
  ARGS state-dump values-nan.state)
# NaN and infinities sent to the edit controller change nothing there: every parameter, the
# stand-ins for MIDI controllers included, reads back finite and as before; a number sent
# afterwards still lands, within 0..1.
quarzel_host_test(values.nonfinite_to_the_controller
  ARGS controller-values ${QUARZEL} --random-params 5 --send nan --send inf --send -inf --send 0.25 --send -nan
       --send 1.5 --send inf)
# Nor do they reach the processor through a stand-in: the pitch wheel's, sent NaN or an infinity,
# leaves A4 at 440 Hz (read as a number they would bend it to the bottom); 1 bends it up by the
# whole range (2 semitones).
foreach(case "nan=440" "inf=440" "minus_inf=440" "one=493.883")
  string(REPLACE "=" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 hz)
  string(REPLACE "minus_" "-" value "${name}")
  string(REPLACE "one" "1" value "${value}")
  quarzel_host_test(values.${name}_on_the_pitch_wheel_render SETUP host_value_wheel_${name}
    ARGS render ${QUARZEL} --seconds 1 --param FilterState=0 --param UnisonVoiceCount=0 --param Osc1SawtoothGain=0
         --param FmAmount=0 --param LfoAmount1=0.5 --param Osc2Octave=0.5 --param Osc2Gain=1
         --midi-event 0:90,45,64 --param-unchecked "MIDI CC 0|129=${value}" --out values-wheel-${name}.wav)
  quarzel_host_test(values.${name}_on_the_pitch_wheel REQUIRES host_value_wheel_${name}
    ARGS analyse values-wheel-${name}.wav --expect-pitch 0.3:0.9=${hz} --pitch-tolerance 5)
endforeach()
# Switches and selectors set between their steps report the step they hold, so a restore
# into the same instance gives back what the host read (a validator's check).
quarzel_host_test(values.restore_into_the_same_instance
  ARGS state-restore-same ${QUARZEL} --random-params 3 --then-random 4)
quarzel_host_test(values.restore_switches_set_between_steps
  ARGS state-restore-same ${QUARZEL} --param-unchecked Retrigger=0.22 --param-unchecked FilterState=0.3
       --param-unchecked DoubleFilter=0.7 --param-unchecked ArpeggiatorState=0.6 --param-unchecked FilterType=0.4 --then-random 9)
# A DAW's automation with the editor closed: four random parameters before every 64-frame block,
# rendered as fast as it goes while the plug-in's timers run on its own thread. The plug-in
# reports no edit back to the host, and every parameter ends at the host's last value.
quarzel_host_test(values.automation_gets_no_edit_back
  ARGS automate ${QUARZEL} --block 64 --seconds 30 --per-block 4 --seed 7)
