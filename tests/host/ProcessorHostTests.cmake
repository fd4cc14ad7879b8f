# Host-level tests of the host processor: VARNIK Quarzel's parameters and project state as a
# DAW sees them through QuarzelHost. Uses quarzel_host_test from HostTests.cmake (included
# before this file).
if(NOT COMMAND quarzel_host_test)
  return()
endif()

set(PROCESSOR_DATA ${CMAKE_CURRENT_LIST_DIR}/data)

# 75 automatable parameters in the engine's order plus JUCE's bypass: ids, defaults and their
# texts, steps and types.
quarzel_host_test(processor.parameter_table
  ARGS params ${QUARZEL} --expect-count 76 --expect ${PROCESSOR_DATA}/quarzel-host-parameters.tsv)

# The state names the current preset and whether it was modified.
quarzel_host_test(processor.state_fresh SETUP processor_states
  ARGS state-save ${QUARZEL} --out processor-fresh.state)
quarzel_host_test(processor.state_edited SETUP processor_states
  ARGS state-save ${QUARZEL} --param FilterCutoff=0.25 --param UnisonVoiceCount=1 --param DoubleFilter=1
       --param LfoSyncRate=0.75 --out processor-edited.state)
quarzel_host_test(processor.state_fresh_names_the_default_preset REQUIRES processor_states
  REGEX "<Parameters PresetName=\"ELECTRICITY\" HasPresetBeenModified=\"0\">"
  ARGS state-dump processor-fresh.state)
quarzel_host_test(processor.state_edited_is_marked_modified REQUIRES processor_states
  REGEX "<Parameters PresetName=\"ELECTRICITY\" HasPresetBeenModified=\"1\">.*<PARAM id=\"FilterCutoff\" value=\"112\\.[0-9]+\"/>"
  ARGS state-dump processor-edited.state)
# A fresh instance restores the values exactly, and saving it gives the same bytes, preset
# name and modified flag included.
quarzel_host_test(processor.state_roundtrip_unmodified ARGS state-roundtrip ${QUARZEL} --tolerance 0)
quarzel_host_test(processor.state_roundtrip_edited
  ARGS state-roundtrip ${QUARZEL} --tolerance 0 --param FilterCutoff=0.25 --param Volume=0.1 --param UnisonVoiceCount=1
       --param Retrigger=1 --param LfoSyncRate=0.75 --param-text ArpeggiatorPlayMode=3 --param AmpRelease=1)
quarzel_host_test(processor.state_roundtrip_random ARGS state-roundtrip ${QUARZEL} --tolerance 0 --random-params 5)
# Restoring the edited state shows the edited values.
quarzel_host_test(processor.state_load_edited REQUIRES processor_states
  REGEX "\tFilterCutoff\t0\\.250000\t112Hz\n.*\tLfoSyncRate\t0\\.750000\t1/8\n"
  ARGS state-load ${QUARZEL} --in processor-edited.state)

# Garbage and foreign states change nothing: made from the edited state, restored into fresh
# instances, they must leave the fresh instance's values.
find_package(Python3 COMPONENTS Interpreter)

# A table of states made from the edited state by a script (MAKER), each restored into a fresh
# instance and checked by CHECK (a CMake script), with the timeout given.
function(processor_state_table name maker check timeout)
  add_test(NAME host.processor.${name}
    COMMAND ${CMAKE_COMMAND} -DHOST=$<TARGET_FILE:QuarzelHost> -DBUNDLE=${QUARZEL} -DPYTHON=${Python3_EXECUTABLE}
            -DMAKER=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/scripts/${maker} ${ARGN}
            -DEDITED=processor-edited.state -DFRESH=processor-fresh.state -DOUT=${HOST_OUT}/processor-${name}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/scripts/${check}
    WORKING_DIRECTORY ${HOST_OUT})
  set_tests_properties(host.processor.${name} PROPERTIES
    LABELS host
    TIMEOUT ${timeout}
    FIXTURES_REQUIRED processor_states
    ENVIRONMENT "HOME=${HOST_HOME};XDG_CONFIG_HOME=${HOST_HOME}/.config;XDG_DOCUMENTS_DIR=${HOST_HOME}/Documents;QUARZEL_DISABLE_WEB_FETCH=1"
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
endfunction()

if(Python3_Interpreter_FOUND)
  processor_state_table(bad_states_change_nothing make_bad_states.py CheckBadStates.cmake 120)
endif()

# A damaged size in JUCE's private-data trailer (a bit flip in a project) is harmless: the
# sizes that crashed hosts, sizes just past what fits, wrong sizes that still fit, damaged size
# words, projects cut short within the trailer and random ones (a new seed each run, printed;
# -DSEED=n repeats one) restore the plug-in's own state as if the trailer were intact.
if(Python3_Interpreter_FOUND)
  processor_state_table(damaged_trailers_restore_the_state make_damaged_trailers.py CheckDamagedTrailers.cmake 300)

  # Private data crafted to crash, stall or exhaust a reader that trusts its counts (deep
  # nesting, counts of 2^31 - 1) is ignored: the plug-in's own state restores, at once (the
  # timeout fails a stall).
  processor_state_table(crafted_private_data_restores_the_state make_crafted_private_data.py
    CheckDamagedTrailers.cmake 60 -DMINIMUM=4)

  # The settings file in a home of its own: a pipe at its path and a file that unpacks to far
  # more than any settings are set aside, and the instance starts at once; a lock on it that
  # cannot be had keeps nothing waiting.
  add_test(NAME host.processor.settings_file_guards
    COMMAND ${CMAKE_COMMAND} -DHOST=$<TARGET_FILE:QuarzelHost> -DBUNDLE=${QUARZEL} -DPYTHON=${Python3_EXECUTABLE}
            -DNO_RECORD_LOCKS=$<TARGET_FILE:quarzel_no_record_locks> -DHOME=${CMAKE_BINARY_DIR}/test-home-settings
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/CheckSettingsGuards.cmake
    WORKING_DIRECTORY ${HOST_OUT})
  set_tests_properties(host.processor.settings_file_guards PROPERTIES
    LABELS host
    TIMEOUT 300
    ENVIRONMENT "QUARZEL_DISABLE_WEB_FETCH=1"
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
endif()
