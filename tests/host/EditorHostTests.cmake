# Host-level tests of the plug-in's editor in a real window: each runs QuarzelHost on a private
# Xvfb server (tools/xvfb/XvfbRun, label "xvfb"). Uses quarzel_host_test from HostTests.cmake.
#   ctest --test-dir build -L xvfb --output-on-failure
if(NOT COMMAND quarzel_host_test OR NOT TARGET XvfbRun)
  return()
endif()

set(SCREENSHOTS ${CMAKE_BINARY_DIR}/screenshots)

# Opened and closed again and again while a render thread plays the demo phrase through the
# plug-in, with and without automation of random parameters from that thread. The host checks
# that every opening creates the editor, puts it on screen, gets it drawn at the same size, and
# that the audio stays finite (without automation, that the phrase sounds).
quarzel_host_test(editor.open_close_while_rendering_automated XVFB
  REGEX "opening 1: editor size [1-9][0-9]*x[1-9][0-9]*\n.*resizable: (yes|no)\nsmallest size: [1-9][0-9]*x[1-9][0-9]* .*opening 6: editor size"
  ARGS editor ${QUARZEL} --cycles 6 --render-seconds 2 --automate --seed 3 --screenshot ${SCREENSHOTS}/editor.png)
quarzel_host_test(editor.open_close_while_rendering XVFB
  ARGS editor ${QUARZEL} --cycles 3 --render-seconds 1 --block 128)

# The host's size check fails when the size is not the expected one (and the runner passes the
# host's exit code on).
quarzel_host_test(editor.size_mismatch_reported XVFB EXIT 1
  REGEX "FAILED: opening 1: editor size is \"[0-9]+x[0-9]+\", expected \"1x1\""
  ARGS editor ${QUARZEL} --expect-size 1x1)

# Real X pointer input on the editor's first control (with JUCE's generic editor: the Volume
# slider, whose track runs from x = 134 to 272 in the first row): a click near the track's left
# end sets a low value; a drag that starts there and ends near the right end leaves a high one,
# so the value follows the drag and not only the press. Each case: name, option, points, regex.
set(pointer_cases
  click --click 140,20 "changed: Volume [0-9.]+ -> 0\\.0[0-9]+ "
  drag --drag 140,20:268,20 "changed: Volume [0-9.]+ -> 0\\.9[0-9]+ ")
list(LENGTH pointer_cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 4)
  math(EXPR i_option "${i} + 1")
  math(EXPR i_points "${i} + 2")
  math(EXPR i_regex "${i} + 3")
  list(GET pointer_cases ${i} case)
  list(GET pointer_cases ${i_option} option)
  list(GET pointer_cases ${i_points} points)
  list(GET pointer_cases ${i_regex} regex)
  quarzel_host_test(editor.pointer_${case} XVFB REGEX "${regex}" ARGS editor ${QUARZEL} ${option} ${points})
endforeach()

# Without a display the command says so instead of crashing.
quarzel_host_test(editor.needs_a_display EXIT 1 REGEX "error: cannot open the X display"
  ARGS editor ${QUARZEL})
