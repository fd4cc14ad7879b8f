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
  ARGS editor ${QUARZEL} --cycles 6 --render-seconds 2 --automate --seed 3 --expect-size 1200x540
       --screenshot ${SCREENSHOTS}/editor.png)
quarzel_host_test(editor.open_close_while_rendering XVFB
  ARGS editor ${QUARZEL} --cycles 3 --render-seconds 1 --block 128)

# The host's size check fails when the size is not the expected one (and the runner passes the
# host's exit code on).
quarzel_host_test(editor.size_mismatch_reported XVFB EXIT 1
  REGEX "FAILED: opening 1: editor size is \"[0-9]+x[0-9]+\", expected \"1x1\""
  ARGS editor ${QUARZEL} --expect-size 1x1)

# The product editor opens at its design size on the runner's 1920-pixel screen (the display is
# wider than 1200 / 0.8). The host may not resize it; its corner may, within 600x270 and
# 1440x648 and keeping 20:9: dragged far past both limits, then back by hand.
quarzel_host_test(editor.product_size_and_corner_limits XVFB
  REGEX "opening 1: editor size 1200x540\nresizable: no\n.*size after input: 600x270\n.*size after input: 1440x648\n.*size after input: 1004x452\n"
  ARGS editor ${QUARZEL} --expect-size 1200x540 --drag 1196,536:100,100 --drag 596,266:1900,1070 --drag 1436,644:1000,100)

# Real X pointer input on the product editor, which opens on its "OSCILLATORS" page: a click
# high on the OSC 2 gain slider (x 542 to 612, track from y 160 to 455) sets a high gain; a drag
# upwards on the OSC 2 fine knob (centre 485,418) turns it up from its centre, so the value
# follows the drag. Each case: name, option, points, regex.
set(pointer_cases
  click --click 577,180 "changed: Osc2Gain [0-9.]+ -> 0\\.9[0-9]+ "
  drag --drag 485,418:485,330 "changed: Osc2Fine 0\\.500000 -> 0\\.[6-9][0-9]+ ")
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

# The header in a real window (1200x540: 52 pixels high, the dice centred at 797,26, the next
# arrow at 733,26): the dice sets new random values for many parameters at once; the next arrow
# loads the preset after "Electricity", which changes the sound's parameters as well.
quarzel_host_test(editor.header_dice XVFB
  REGEX "input: click at 797,26\nsize after input: 1200x540\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\n"
  ARGS editor ${QUARZEL} --expect-size 1200x540 --click 797,26 --screenshot ${SCREENSHOTS}/editor-header.png)
quarzel_host_test(editor.header_next_preset XVFB
  REGEX "input: click at 733,26\nsize after input: 1200x540\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\nchanged: [A-Za-z0-9]+ [^\n]*\n"
  ARGS editor ${QUARZEL} --expect-size 1200x540 --click 733,26)

# Without a display the command says so instead of crashing.
quarzel_host_test(editor.needs_a_display EXIT 1 REGEX "error: cannot open the X display"
  ARGS editor ${QUARZEL})
