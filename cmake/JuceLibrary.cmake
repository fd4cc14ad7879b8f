# quarzel_juce_library(<name> MODULES <juce::module ...> [DEFINITIONS <setting=value ...>])
#
# JUCE's module targets add the module sources to every target that links them, so each plug-in
# or program would compile JUCE again. This static library compiles the given modules once, with
# one configuration, for all the targets that agree on it: the modules are linked PRIVATE (their
# sources stay here, their system libraries still reach the final link) and the library passes
# on what a module user needs to see: the module include paths and the module definitions
# (JUCE_MODULE_AVAILABLE_*, the global settings and the given configuration).
# Compiled like a plug-in's shared code: position-independent, hidden symbols.
function(quarzel_juce_library name)
  cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
  add_library(${name} STATIC)
  # The image libraries are what JUCE adds to a plug-in or program target itself.
  target_link_libraries(${name}
    PRIVATE ${ARG_MODULES} juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC juce::juce_recommended_config_flags)
  target_compile_definitions(${name}
    PUBLIC ${ARG_DEFINITIONS}
    INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
