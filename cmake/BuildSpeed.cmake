# What keeps a build cheap: a compiler cache where one is installed, and JUCE's headers parsed
# once per batch of our source files instead of once per file.

# The cache is keyed on paths below the source folder relative to it, so a clone in another
# folder (CI's, a second checkout) finds what this one compiled.
option(VELLMORIN_COMPILER_CACHE "Compile through ccache when it is installed" ON)
if(VELLMORIN_COMPILER_CACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(VELLMORIN_CCACHE ccache)
    if(VELLMORIN_CCACHE)
        set(launcher ${CMAKE_COMMAND} -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "${VELLMORIN_CCACHE}")
        set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    endif()
endif()

# Every file of ours includes JUCE's headers, whose parsing costs far more than compiling the
# file itself: a batch of files compiled as one translation unit parses them once. A batch file
# includes its sources by paths relative to itself, so that it reads the same in every clone
# and the compiler cache still hits. CMake's own UNITY_BUILD does not: its batch files include
# the sources by absolute paths, so a clone in another folder misses the cache for every batch,
# and it batches every source of the target, JUCE's module files that JUCE adds to our targets
# included, where only our own files are meant. Precompiled headers were slower: JUCE's make
# one of 270 MB, and loading it in every compilation costs more than parsing on a machine with
# several cores.
set(VELLMORIN_BATCH_SIZE 8 CACHE STRING "Own source files compiled together as one translation unit (1: each on its own)")

# vellmorin_add_own_sources(<target> [EACH_ON_ITS_OWN] <sources...>): adds sources of ours, with
# our warnings (cmake/Warnings.cmake), in batches of VELLMORIN_BATCH_SIZE files, or each on its
# own.
function(vellmorin_add_own_sources target)
    cmake_parse_arguments(OWN "EACH_ON_ITS_OWN" "" "" ${ARGN})
    set(units "")
    set(batch_units "")
    set(batched "")
    foreach(source ${OWN_UNPARSED_ARGUMENTS})
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        # X11's headers define macros (None, Bool, KeyPress, ResizeRequest...) that break the
        # files after them: a file that includes them, itself or through JUCE, is compiled on
        # its own.
        file(STRINGS "${source}" x11 REGEX "^#include <X11/|^#define JUCE_GUI_BASICS_INCLUDE_XHEADERS" LIMIT_COUNT 1)
        if(x11 OR OWN_EACH_ON_ITS_OWN OR VELLMORIN_BATCH_SIZE LESS_EQUAL 1)
            list(APPEND units "${source}")
        else()
            list(APPEND batched "${source}")
        endif()
    endforeach()

    get_target_property(batch_number ${target} VELLMORIN_BATCHES_MADE)
    if(NOT batch_number)
        set(batch_number 0)
    endif()
    set(batch_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
    list(LENGTH batched count)
    set(first 0)
    while(first LESS count)
        list(SUBLIST batched ${first} ${VELLMORIN_BATCH_SIZE} batch)
        math(EXPR first "${first} + ${VELLMORIN_BATCH_SIZE}")
        set(content "")
        foreach(source ${batch})
            file(RELATIVE_PATH relative "${batch_dir}" "${source}")
            string(APPEND content "#include \"${relative}\"\n")
        endforeach()
        set(unit "${batch_dir}/batch_${batch_number}.cpp")
        file(CONFIGURE OUTPUT "${unit}" CONTENT "${content}" @ONLY)   # rewritten only when it changes
        list(APPEND batch_units "${unit}")
        math(EXPR batch_number "${batch_number} + 1")
    endwhile()
    set_target_properties(${target} PROPERTIES VELLMORIN_BATCHES_MADE ${batch_number})

    target_sources(${target} PRIVATE ${units} ${batch_units})
    set_source_files_properties(${units} TARGET_DIRECTORY ${target}
                                PROPERTIES COMPILE_OPTIONS "${VELLMORIN_WARNING_FLAGS}")
    # GCC takes every file of a batch for a header and would warn of types in an anonymous
    # namespace used by others (a test fixture and its tests), which is fine in a source file.
    set_source_files_properties(${batch_units} TARGET_DIRECTORY ${target}
                                PROPERTIES COMPILE_OPTIONS "${VELLMORIN_WARNING_FLAGS};$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
endfunction()
