# Restores states whose plug-in part is garbage or foreign into fresh instances: each must
# leave the instance exactly as a fresh one (the values of the fresh state), even though the
# bad states were made from an edited state.
#   cmake -DHOST=... -DBUNDLE=... -DPYTHON=... -DMAKER=make_bad_states.py
#         -DEDITED=edited.state -DFRESH=fresh.state -DOUT=folder -P CheckBadStates.cmake
foreach(var HOST BUNDLE PYTHON MAKER EDITED FRESH OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckBadStates.cmake: ${var} is not set")
  endif()
endforeach()

# The value listing of a fresh instance after restoring `state`, without the line naming the file.
function(values_after state result)
  execute_process(COMMAND ${HOST} state-load ${BUNDLE} --in ${state}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "state-load of ${state} ended with ${code}:\n${out}${err}")
  endif()
  string(REGEX REPLACE "state: [^\n]*\n" "" out "${out}")
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PYTHON} ${MAKER} ${EDITED} ${OUT} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "could not make the bad states")
endif()

values_after(${FRESH} fresh)
values_after(${EDITED} edited)
if(fresh STREQUAL edited)
  message(FATAL_ERROR "the edited state restores the same values as a fresh one; nothing to compare")
endif()

file(GLOB bad_states ${OUT}/*.state)
list(LENGTH bad_states count)
if(count LESS 6)
  message(FATAL_ERROR "expected 6 bad states, found ${count}")
endif()
set(failed)
foreach(state ${bad_states})
  values_after(${state} values)
  get_filename_component(name ${state} NAME_WE)
  if(values STREQUAL fresh)
    message("ok: ${name} changes nothing")
  else()
    message("FAILED: ${name} changed the instance:\n${values}")
    list(APPEND failed ${name})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "bad states that changed the instance: ${failed}")
endif()
