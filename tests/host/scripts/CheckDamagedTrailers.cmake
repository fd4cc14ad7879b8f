# Restores states whose JUCE private-data trailer is damaged or crafted into fresh instances of
# the bundle: each must load without harm, with the values of the intact state (the damaged
# trailer is ignored, the plug-in's own state still applies). States named "short-*" have lost
# some of the plug-in's own bytes: they only have to load without a crash.
# The host runs with its address space capped at 4 GB, so a reader that believes a count in
# the data fails at once instead of taking the machine's memory.
#   cmake -DHOST=... -DBUNDLE=... -DPYTHON=... -DMAKER=make_damaged_trailers.py
#         -DEDITED=edited.state -DFRESH=fresh.state -DOUT=folder [-DSEED=n] [-DMINIMUM=n]
#         -P CheckDamagedTrailers.cmake
foreach(var HOST BUNDLE PYTHON MAKER EDITED FRESH OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckDamagedTrailers.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT DEFINED MINIMUM)
  set(MINIMUM 20)
endif()

# The value listing of a fresh instance after restoring `state`, without the line naming the
# file; a crash or a failure of the host is reported, not fatal, so every state is tried.
function(values_after state result)
  execute_process(COMMAND sh -c "ulimit -v 4194304 && exec \"$@\"" sh ${HOST} state-load ${BUNDLE} --in ${state}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    set(${result} "state-load ended with ${code}: ${err}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "state: [^\n]*\n" "" out "${out}")
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${OUT})
set(seed_argument)
if(DEFINED SEED)
  set(seed_argument ${SEED})
endif()
execute_process(COMMAND ${PYTHON} ${MAKER} ${EDITED} ${OUT} ${seed_argument} RESULT_VARIABLE code OUTPUT_VARIABLE made)
message("${made}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "could not make the damaged states")
endif()

values_after(${FRESH} fresh)
values_after(${OUT}/intact.state intact)
if(intact STREQUAL fresh)
  message(FATAL_ERROR "the edited state restores the same values as a fresh one; nothing to compare")
endif()

file(GLOB damaged ${OUT}/*.state)
list(REMOVE_ITEM damaged ${OUT}/intact.state)
list(LENGTH damaged count)
if(count LESS MINIMUM)
  message(FATAL_ERROR "expected at least ${MINIMUM} damaged states, found ${count}")
endif()
set(failed)
foreach(state ${damaged})
  values_after(${state} values)
  get_filename_component(name ${state} NAME_WE)
  if(name MATCHES "^short-")
    if(values MATCHES "^state-load ended with")
      message("FAILED: ${name}: ${values}")
      list(APPEND failed ${name})
    else()
      message("ok: ${name} loads")
    endif()
  elseif(values STREQUAL intact)
    message("ok: ${name} restores the intact values")
  else()
    message("FAILED: ${name}:\n${values}")
    list(APPEND failed ${name})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "damaged trailers that did not restore the intact values: ${failed}")
endif()
