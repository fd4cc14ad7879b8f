# Guards against damaged input from a host's project and from the settings file.
# Included by cmake/Plugin.cmake after juce_add_plugin(Quarzel ...).
#
# The VST3 client of JUCE 7.0.5 trusts the size that its private-data trailer gives in a saved
# state and every count inside that private data: a damaged or crafted project makes setState
# read far outside the data, cut the plug-in's own bytes short, overflow the stack or stall; and
# it takes NaN from a host as a parameter value. The plug-in is built with a copy of the
# client's wrapper patched by patches/juce-7.0.5-vst3-state-trailer.patch; the system's JUCE
# stays untouched, and only Quarzel_VST3 uses the copy (the test probes keep the stock client).
find_program(QUARZEL_PATCH_PROGRAM patch REQUIRED)

get_target_property(quarzel_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(quarzel_vst3_client ${quarzel_juce_modules}/juce_audio_plugin_client)
set(quarzel_vst3_patch ${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-vst3-state-trailer.patch)
set(quarzel_patched_base ${CMAKE_BINARY_DIR}/patched-juce)
set(quarzel_patched_wrapper ${quarzel_patched_base}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp)

add_custom_command(OUTPUT ${quarzel_patched_wrapper}
  COMMAND ${CMAKE_COMMAND} -DPATCH=${QUARZEL_PATCH_PROGRAM} -DSOURCE=${quarzel_vst3_client}/VST3/juce_VST3_Wrapper.cpp
          -DDIFF=${quarzel_vst3_patch} -DBASE=${quarzel_patched_base}
          -DFILE=juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
          -P ${CMAKE_CURRENT_LIST_DIR}/ApplySourcePatch.cmake
  DEPENDS ${quarzel_vst3_client}/VST3/juce_VST3_Wrapper.cpp ${quarzel_vst3_patch}
          ${CMAKE_CURRENT_LIST_DIR}/ApplySourcePatch.cmake
  COMMENT "Patching JUCE's VST3 client wrapper"
  VERBATIM)

# The stock translation unit only includes the wrapper; the patched copy replaces it. Its
# relative includes ("../utility/...") resolve against the stock VST3 folder.
set_source_files_properties(${quarzel_vst3_client}/juce_audio_plugin_client_VST3.cpp
  TARGET_DIRECTORY Quarzel_VST3 PROPERTIES HEADER_FILE_ONLY TRUE)
target_sources(Quarzel_VST3 PRIVATE ${quarzel_patched_wrapper})
set_source_files_properties(${quarzel_patched_wrapper}
  TARGET_DIRECTORY Quarzel_VST3 PROPERTIES INCLUDE_DIRECTORIES ${quarzel_vst3_client}/VST3)

# The settings file is unpacked with zlib itself, which tells a whole stream (end reached,
# checksum good) from a cut or corrupt one; JUCE's decompressor stream does not say.
find_package(ZLIB REQUIRED)
target_link_libraries(Quarzel PRIVATE ZLIB::ZLIB)
