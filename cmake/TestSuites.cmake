# quarzel_add_test_suites(target [ENVIRONMENT vars...] [ENVIRONMENT_MODIFICATION mods...])
#
# Registers a GoogleTest executable with CTest one suite at a time: each suite is one CTest
# case that runs all of the suite's tests in one process, and each instance of a
# value-parameterised test (a name with '/', usually a table of heavy cases) stays a case of its
# own under its full name. Starting a process per test cost more than most tests themselves.
# The executable lists its tests after each build, as gtest_discover_tests does.
function(quarzel_add_test_suites target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${target}> -D TARGET=${target}
            -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -D OUTPUT=${listed}
            -P ${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake
    BYPRODUCTS ${listed}
    VERBATIM)
  set(properties)
  if(ARG_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT \"${ARG_ENVIRONMENT}\"")
  endif()
  if(ARG_ENVIRONMENT_MODIFICATION)
    string(APPEND properties " ENVIRONMENT_MODIFICATION \"${ARG_ENVIRONMENT_MODIFICATION}\"")
  endif()
  file(WRITE ${include}
    "if(EXISTS \"${listed}\")\n"
    "  include(\"${listed}\")\n"
    "  if(${target}_CASES)\n"
    "    set_tests_properties(\${${target}_CASES} PROPERTIES${properties})\n"
    "  endif()\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
