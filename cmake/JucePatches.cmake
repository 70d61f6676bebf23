# Faults of the installed JUCE that later JUCE releases mended, mended here by a small patch
# applied to a copy in the build tree: the installed files stay as they are, and the copy is
# compiled in their place.

find_program(VELLMORIN_PATCH patch REQUIRED)

# Applies the patch to copies of the given files and folders of an installed JUCE module, in a
# work folder, and brings the result into copy_dir. Files that did not change keep their time,
# so a new configuration compiles nothing again.
function(vellmorin_copy_and_patch patch_file copy_dir)
    set(work_dir "${CMAKE_BINARY_DIR}/juce-patching")
    file(REMOVE_RECURSE "${work_dir}")
    file(COPY ${ARGN} DESTINATION "${work_dir}")
    execute_process(COMMAND "${VELLMORIN_PATCH}" --batch --forward --silent -p1 -d "${work_dir}" -i "${patch_file}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
        message(FATAL_ERROR "${patch_file} no longer applies to the installed JUCE:\n${output}")
    endif()
    file(GLOB_RECURSE patched RELATIVE "${work_dir}" "${work_dir}/*")
    foreach(file ${patched})
        get_filename_component(folder "${copy_dir}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${work_dir}/${file}" "${copy_dir}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${work_dir}")
endfunction()

# JUCE 7.0.5's VST3 wrapper on Linux keeps one entry per attached view of the host's run loop,
# but removing a view erased every entry of that loop: with other views still open, the module
# stopped serving its timers and messages (every instance froze until a view opened again).
# Later releases remove the one entry; so does the patched copy.
function(vellmorin_patch_vst3_wrapper)
    get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(entry "${wrapper_sources}")
    list(FILTER entry INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
    if(NOT entry)
        message(FATAL_ERROR "JUCE's VST3 wrapper source was not found: the VST3 run-loop patch cannot be applied")
    endif()
    get_filename_component(client_dir "${entry}" DIRECTORY)
    set(wrapper "${client_dir}/VST3/juce_VST3_Wrapper.cpp")

    file(READ "${wrapper}" original)
    string(FIND "${original}" "hostRunLoops.erase (runLoop);" faulty)
    if(faulty EQUAL -1)
        message(STATUS "JUCE's VST3 wrapper already removes one run-loop entry per view: no patch")
        return()
    endif()

    set(patch_file "${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-linux-run-loop-unregister-one-view.patch")
    set(copy_dir "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
    vellmorin_copy_and_patch ("${patch_file}" "${copy_dir}" "${client_dir}/VST3" "${entry}")
    # The wrapper includes its neighbours by relative paths, and JUCE includes some of them by
    # their installed paths too: a link, unlike a copy, is the same file to the compiler.
    if(NOT EXISTS "${copy_dir}/utility")
        file(CREATE_LINK "${client_dir}/utility" "${copy_dir}/utility" SYMBOLIC)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}" "${wrapper}")

    list(TRANSFORM wrapper_sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$"
         "${copy_dir}/juce_audio_plugin_client_VST3.cpp")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${wrapper_sources})
    message(STATUS "JUCE's VST3 wrapper: built from a copy with the run-loop patch")
endfunction()

vellmorin_patch_vst3_wrapper()

# JUCE 7.0.5's MessageManagerLock, taken on a thread other than the message thread, may be
# destroyed while the message thread is still inside its callback: the message thread sets
# lockGained and abortWait and only then signals the lock's event, and a waiter that sees them
# before that signal returns, runs its scope and leaves. The late signal then locks the mutex of
# a dead object on the waiter's stack (glibc's "__owner == 0" assertion, a message thread
# blocked for ever, or a stack written over). The plug-in's wrappers take such locks on the
# host's thread while their own message thread runs. The patched exit() waits for the message
# thread to leave the callback, as the lock's failure path already does.
function(vellmorin_patch_message_manager_lock)
    get_target_property(events_sources juce_events INTERFACE_SOURCES)
    set(entry "${events_sources}")
    list(FILTER entry INCLUDE REGEX "/juce_events\\.cpp$")
    if(NOT entry)
        message(FATAL_ERROR "JUCE's juce_events source was not found: the message manager lock patch cannot be applied")
    endif()
    get_filename_component(module_dir "${entry}" DIRECTORY)
    set(source "${module_dir}/messages/juce_MessageManager.cpp")

    file(READ "${source}" original)
    string(FIND "${original}" "void MessageManager::Lock::exit()" exit_start)
    string(FIND "${original}" "void MessageManager::Lock::messageCallback()" exit_end)
    if(exit_start EQUAL -1 OR exit_end LESS exit_start)
        message(FATAL_ERROR "MessageManager::Lock::exit() was not found in ${source}")
    endif()
    math(EXPR exit_length "${exit_end} - ${exit_start}")
    string(SUBSTRING "${original}" ${exit_start} ${exit_length} exit_body)
    string(FIND "${exit_body}" "ownerCriticalSection" mended)
    if(NOT mended EQUAL -1)
        message(STATUS "JUCE's MessageManager::Lock already waits for its callback on exit: no patch")
        return()
    endif()

    set(patch_file "${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-message-manager-lock-exit-waits-for-callback.patch")
    set(copy_dir "${CMAKE_BINARY_DIR}/juce-patched/juce_events")
    vellmorin_copy_and_patch ("${patch_file}" "${copy_dir}" "${module_dir}/messages" "${entry}")
    # The module's source includes its parts by relative paths: the parts not patched are the
    # installed files themselves, through links.
    file(GLOB module_entries RELATIVE "${module_dir}" "${module_dir}/*")
    foreach(name ${module_entries})
        if(NOT name STREQUAL "messages" AND NOT EXISTS "${copy_dir}/${name}")
            file(CREATE_LINK "${module_dir}/${name}" "${copy_dir}/${name}" SYMBOLIC)
        endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}" "${source}")

    list(TRANSFORM events_sources REPLACE ".*/juce_events\\.cpp$" "${copy_dir}/juce_events.cpp")
    set_property(TARGET juce_events PROPERTY INTERFACE_SOURCES ${events_sources})
    message(STATUS "JUCE's juce_events: built from a copy with the message manager lock patch")
endfunction()

vellmorin_patch_message_manager_lock()
