# Host-level tests of the factory library: every preset handed to the built plug-in as a DAW
# restores a project (a state with the preset's values and name), read back through the
# parameters and the saved state, and played. Uses quarzel_host_test from HostTests.cmake.
if(NOT COMMAND quarzel_host_test)
  return()
endif()

# The text the archive is made from, and the archive compiled into the plug-in (both
# property-list layouts). Every factory preset sets all 75 parameters.
quarzel_host_test(presets.factory_texts
  ARGS preset-library ${QUARZEL} --presets ${PROJECT_SOURCE_DIR}/resources/presets/factory --expect-count 389 --expect-values 75)
quarzel_host_test(presets.factory_archive
  ARGS preset-library ${QUARZEL} --presets ${CMAKE_BINARY_DIR}/resources/FactoryPresets.zip --expect-count 389 --expect-values 75)

# Values a plug-in cannot hold and a preset it does not list are reported, each on its own.
quarzel_host_test(presets.faulty_presets_reported EXIT 1
  REGEX "FAILED: Basses/Fat Saw: LfoSyncRate: no position shows \"1/7\"\n.*FAILED: Basses/Fat Saw: Osc1Octave: the host reads 1\\.000000 \"2\", the preset gives 1\\.750000 \"2\"\n.*FAILED: Basses/Fat Saw: Osc1Octave: the saved state holds 2(\\.0)?, the preset 5\n.*FAILED: Basses/Fat Saw: FilterCutoff: the saved state holds 20000(\\.0)?, the preset 50000\n.*FAILED: Basses/Not In Library: the saved state names the preset \"Not In Library\", not \"NOT IN LIBRARY\""
  ARGS preset-library ${QUARZEL} --presets ${HOST_DATA}/faulty-presets)

# The README's demo: five factory presets one after the other, each section audible and
# below 0 dBFS (the command checks them), about half a minute in all.
quarzel_host_test(presets.demo_piece SETUP quarzel_demo_piece
  ARGS demo-piece ${QUARZEL} --presets ${PROJECT_SOURCE_DIR}/resources/presets/factory --out quarzel-demo-piece.wav)
quarzel_host_test(presets.demo_piece_file REQUIRES quarzel_demo_piece
  ARGS wav-info quarzel-demo-piece.wav --expect-rate 48000 --expect-channels 2 --expect-frames 1396800 --expect-sound)
# Each section fades out on every channel before the next begins (4.8, 9.8, 15.3, 20.1 s) and
# at the end: the last millisecond of each is near silence over both channels.
quarzel_host_test(presets.demo_piece_fades REQUIRES quarzel_demo_piece
  ARGS analyse quarzel-demo-piece.wav --expect-rms 4.799:4.8=-inf:-70 --expect-rms 9.799:9.8=-inf:-70
       --expect-rms 15.299:15.3=-inf:-70 --expect-rms 20.099:20.1=-inf:-70 --expect-rms 29.099:29.1=-inf:-70)

# The library report (tools/presets/library_report.py) on a fixed slice of the library, every
# tenth preset of each pack, at an uneven block size: its targets for peaks, loudness, near
# duplicates, velocity, categories and expression hold there. The README names the full run.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  # Half the machine's cores render the slice while the other cases take the rest.
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  math(EXPR report_jobs "${cores} / 2")
  if(report_jobs LESS 2)
    set(report_jobs 2)
  endif()
  add_test(NAME host.presets.library_report_slice
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/presets/library_report.py
            --host $<TARGET_FILE:QuarzelHost> --bundle ${QUARZEL} --slice --jobs ${report_jobs} --block 96
    WORKING_DIRECTORY ${HOST_OUT})
  # The longest case: a high cost starts it first, also without timings from an earlier run. It
  # asks CTest for one slot, not two: a case that needs two free at once waits until the end.
  set_tests_properties(host.presets.library_report_slice PROPERTIES
    LABELS host
    COST 1000
    TIMEOUT 600
    ENVIRONMENT "HOME=${HOST_HOME};XDG_CONFIG_HOME=${HOST_HOME}/.config;XDG_DOCUMENTS_DIR=${HOST_HOME}/Documents;QUARZEL_DISABLE_WEB_FETCH=1"
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
endif()
