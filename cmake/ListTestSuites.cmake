# Script mode: writes the CTest cases of one GoogleTest executable (see TestSuites.cmake).
#   -D EXECUTABLE=... -D TARGET=... -D WORKING_DIRECTORY=... -D OUTPUT=...
execute_process(COMMAND ${EXECUTABLE} --gtest_list_tests
  WORKING_DIRECTORY ${WORKING_DIRECTORY}
  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# A bracket argument that no name can close early.
function(bracket text out)
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

set(content "")
set(cases "")
set(suite "")
set(suite_has_plain FALSE)

# One CTest case that runs the executable with a GoogleTest filter.
macro(add_case case_name case_filter)
  bracket("${case_name}" name)
  bracket("--gtest_filter=${case_filter}" filter)
  string(APPEND content "add_test(${name} \"${EXECUTABLE}\" ${filter})\n")
  string(APPEND content "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY \"${WORKING_DIRECTORY}\")\n")
  list(APPEND cases "${name}")
endmacro()

macro(close_suite)
  if(suite AND suite_has_plain)
    # Every test of the suite but the parameterised instances, which have cases of their own.
    add_case("${suite}" "${suite}.*-${suite}.*/*")
  endif()
endmacro()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Drop the "# GetParam() = ..." and "# TypeParam = ..." notes.
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    close_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(suite_has_plain FALSE)
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    set(test "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
      continue()
    endif()
    if(test MATCHES "/")
      add_case("${suite}.${test}" "${suite}.${test}")
    else()
      set(suite_has_plain TRUE)
    endif()
  endif()
endforeach()
close_suite()

string(REPLACE ";" " " case_list "${cases}")
string(APPEND content "set(${TARGET}_CASES ${case_list})\n")
file(WRITE ${OUTPUT} "${content}")
