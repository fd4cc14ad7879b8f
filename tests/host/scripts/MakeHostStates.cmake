# Writes processor state texts for the host-value tests into OUT: exact and out-of-range values,
# NaN, unknown and repeated ids, a state without a preset name, one with a very long name, and
# one nested far deeper than any state.
#   cmake -DOUT=folder -P MakeHostStates.cmake
if(NOT DEFINED OUT)
  message(FATAL_ERROR "MakeHostStates.cmake: OUT is not set")
endif()
file(MAKE_DIRECTORY ${OUT})
set(head "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")

set(body "<PARAM id=\"FilterCutoff\" value=\"826.52\"/>\n<PARAM id=\"Volume\" value=\"-3\"/>\n<PARAM id=\"Volume\" value=\"5\"/>\n")
string(APPEND body "<PARAM id=\"Glide\" value=\"nan\"/>\n<PARAM id=\"AmpRelease\" value=\"inf\"/>\n<PARAM id=\"Retrigger\" value=\"0.22\"/>\n")
foreach(i RANGE 1999)
  string(APPEND body "<PARAM id=\"Unknown${i}\" value=\"${i}\"/>\n")
endforeach()
file(WRITE ${OUT}/exact.xml "${head}<Parameters>\n${body}</Parameters>\n")

string(REPEAT "x" 200000 long_name)
file(WRITE ${OUT}/long-name.xml "${head}<Parameters PresetName=\"${long_name}\">\n<PARAM id=\"Volume\" value=\"-10\"/>\n</Parameters>\n")

string(REPEAT "<a>" 40000 open)
string(REPEAT "</a>" 40000 close)
file(WRITE ${OUT}/deep.xml "${head}<Parameters PresetName=\"Deep\">${open}${close}<PARAM id=\"Volume\" value=\"-40\"/></Parameters>\n")
