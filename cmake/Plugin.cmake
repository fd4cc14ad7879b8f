# The VST3 plug-in. Its shared-code target `Quarzel` is a static library holding our JUCE-side code
# and the JUCE modules, compiled once; tests and benchmarks link it through `quarzel_juce_test_deps`.
juce_add_plugin(Quarzel
  COMPANY_NAME "VARNIK"
  PRODUCT_NAME "VARNIK Quarzel"
  VERSION 1.4.0
  PLUGIN_MANUFACTURER_CODE Vrnk
  PLUGIN_CODE Qrzl
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  COPY_PLUGIN_AFTER_BUILD FALSE
  VST3_CATEGORIES Instrument Synth
  FORMATS VST3)
include(${CMAKE_CURRENT_LIST_DIR}/StateGuards.cmake)

file(GLOB_RECURSE quarzel_ui_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
target_sources(Quarzel PRIVATE ${quarzel_ui_sources} ${QUARZEL_PRODUCT_JUCE_SOURCES})
target_include_directories(Quarzel PUBLIC ${PROJECT_SOURCE_DIR}/ui ${PROJECT_SOURCE_DIR}/product)

# Data compiled into the plug-in (factory archive, fonts, images) is added by resources/CMakeLists.txt.
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/CMakeLists.txt)
  add_subdirectory(${PROJECT_SOURCE_DIR}/resources ${CMAKE_BINARY_DIR}/resources)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# The sample editor reads FLAC and Ogg Vorbis through the system codecs (the Debian JUCE
# sources carry no bundled copies). They are linked from their static archives (built
# position-independent): five shared libraries fewer to map, relocate and search at every
# load, for code that runs only when a file opens.
pkg_check_modules(AUDIO_CODECS REQUIRED flac vorbisfile vorbisenc vorbis ogg)
set(quarzel_static_codecs)
foreach(codec vorbisenc vorbisfile vorbis FLAC ogg)
  find_library(QUARZEL_STATIC_${codec} NAMES lib${codec}.a REQUIRED)
  list(APPEND quarzel_static_codecs ${QUARZEL_STATIC_${codec}})
endforeach()
add_library(quarzel_audio_codecs INTERFACE)
target_include_directories(quarzel_audio_codecs SYSTEM INTERFACE ${AUDIO_CODECS_INCLUDE_DIRS})
target_link_libraries(quarzel_audio_codecs INTERFACE ${quarzel_static_codecs} m)

target_compile_definitions(Quarzel PUBLIC
  JUCE_VST3_CAN_REPLACE_VST2=0
  # VST3 hosts deliver pitch bend, pressure and controllers only through these mapped
  # (non-automatable) parameters; without them the mod wheel, sustain and MPE are dead.
  JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  # libcurl and its TLS and directory-service chain load when the web fetch first runs, not
  # with the plug-in.
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
  JUCE_USE_FLAC=1
  JUCE_INCLUDE_FLAC_CODE=0
  JUCE_USE_OGGVORBIS=1
  JUCE_INCLUDE_OGGVORBIS_CODE=0
  JUCE_MODAL_LOOPS_PERMITTED=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(Quarzel
  PRIVATE
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_gui_extra
  PUBLIC
    quarzel_audio_codecs
    product_dsp
    juce::juce_recommended_config_flags)

# The module keeps only the code and data its entry points reach: each function and object of the
# shared code and the wrapper in a section of its own, unreferenced sections dropped at the link.
# No link-time optimisation: it saved 1-3% of a render call's cost (0.1-0.4 us) but redid the
# code generation of all of JUCE at every link of the module, about two minutes.
target_compile_options(Quarzel PRIVATE -ffunction-sections -fdata-sections)
target_compile_options(Quarzel_VST3 PRIVATE -ffunction-sections -fdata-sections)
target_link_options(Quarzel_VST3 PRIVATE "LINKER:--gc-sections")

# The module exports only the wrapper's entry points: symbols of every static library linked
# into it (our code, the codecs) stay local, so loading resolves them without a search through
# the host's libraries and the dynamic symbol table stays small.
target_link_options(Quarzel_VST3 PRIVATE "LINKER:--exclude-libs,ALL")

# Only curl's headers at build time; the library itself is opened by name at run time.
target_include_directories(Quarzel SYSTEM PRIVATE ${CURL_INCLUDE_DIRS})

target_compile_options(Quarzel PRIVATE ${QUARZEL_WARNINGS})

# What a test executable needs to use the shared-code library without compiling JUCE again.
add_library(quarzel_juce_test_deps INTERFACE)
target_include_directories(quarzel_juce_test_deps INTERFACE $<TARGET_PROPERTY:Quarzel,INCLUDE_DIRECTORIES>)
target_compile_definitions(quarzel_juce_test_deps INTERFACE $<TARGET_PROPERTY:Quarzel,COMPILE_DEFINITIONS>)
target_link_libraries(quarzel_juce_test_deps INTERFACE Quarzel)

# The shared code's own sources compiled in batches: JUCE's headers, most of each file's compile
# time, are parsed once per batch. JUCE's module sources compiled into the library stay apart.
get_target_property(quarzel_juce_modules_dir juce::juce_core INTERFACE_JUCE_MODULE_PATH)
file(GLOB quarzel_juce_module_sources ${quarzel_juce_modules_dir}/*/*.cpp)
set_source_files_properties(${quarzel_juce_module_sources} TARGET_DIRECTORY Quarzel
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_target_properties(Quarzel PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
