# What every program that is not a plug-in (the test suite, the benchmarks) links, compiled once
# per build instead of once per program:
#   VellmorinJuce         JUCE's modules with the programs' settings (JUCE's VST3 and VST2 hosting);
#   VellmorinProgramCode  the plug-in's own sources;
#   VellmorinTestSupport  the simulated unit, the maker's server stand-in, the test home folder
#                         and the host that loads the built plug-ins.
# A program then costs only its own files and a link. The plug-ins keep their own shared-code
# target (src/CMakeLists.txt): they are built with the plug-in's settings, not these.

add_library(VellmorinJuce STATIC)

# The modules are linked privately so that their sources are compiled here, into this library,
# and not again into every program that links it; their settings and include folders are
# handed on by hand instead (the way JUCE builds a static library of its modules).
target_link_libraries(VellmorinJuce
    PRIVATE
        juce::juce_audio_processors
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        juce_vst2_sdk
        juce::juce_recommended_config_flags)

target_compile_definitions(VellmorinJuce
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        ${VELLMORIN_JUCE_DEFINITIONS}
        ${VELLMORIN_HOSTING_DEFINITIONS}
    INTERFACE
        $<TARGET_PROPERTY:VellmorinJuce,COMPILE_DEFINITIONS>)

target_include_directories(VellmorinJuce
    INTERFACE
        $<TARGET_PROPERTY:VellmorinJuce,INCLUDE_DIRECTORIES>)

# The plug-in's sources, as the test suite and the benchmarks drive them without a host.
add_library(VellmorinProgramCode STATIC)
vellmorin_add_own_sources(VellmorinProgramCode ${VELLMORIN_SOURCES})
target_include_directories(VellmorinProgramCode PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(VellmorinProgramCode PUBLIC VellmorinJuce VellmorinArtwork VellmorinVersion)

include(${CMAKE_SOURCE_DIR}/tests/sim/Sources.cmake)   # VELLMORIN_SIM_UNIT_SOURCES

add_library(VellmorinTestSupport STATIC)
vellmorin_add_own_sources(VellmorinTestSupport
    ${CMAKE_SOURCE_DIR}/tests/TestEnvironment.cpp
    ${VELLMORIN_SIM_UNIT_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/host/PluginHost.cpp
    ${CMAKE_SOURCE_DIR}/tests/host/HostedState.cpp
    ${CMAKE_SOURCE_DIR}/tests/host/HostedUnits.cpp)
# Where the plug-ins are, as constants of a file of their own: no other file carries a path of
# this clone, so every other file hits the compiler cache from any clone.
file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/BuiltPlugins.cpp" CONTENT
"#include \"BuiltPlugins.h\"
const char* const BuiltPlugins::vst3 = \"$<TARGET_FILE:Vellmorin_VST3>\";
const char* const BuiltPlugins::vst2 = \"$<TARGET_FILE:Vellmorin_VST>\";
const char* const BuiltPlugins::reference = \"$<$<TARGET_EXISTS:VellmorinReference_VST3>:$<TARGET_FILE:VellmorinReference_VST3>>\";
const char* const BuiltPlugins::unloadedWorkersModule = \"$<$<TARGET_EXISTS:VellmorinUnloadedWorkers>:$<TARGET_FILE:VellmorinUnloadedWorkers>>\";
")
target_sources(VellmorinTestSupport PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/BuiltPlugins.cpp")

target_include_directories(VellmorinTestSupport PUBLIC
    ${CMAKE_SOURCE_DIR}/tests
    ${CMAKE_SOURCE_DIR}/tests/host)
target_link_libraries(VellmorinTestSupport PUBLIC VellmorinProgramCode)

vellmorin_sanitize(VellmorinJuce VellmorinProgramCode VellmorinTestSupport)
