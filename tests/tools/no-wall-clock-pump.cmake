# Fails when a source of the tests or the benchmarks calls JUCE's
# MessageManager::runDispatchLoopUntil: it ends by the wall clock, and a clock stepped back during
# a turn hangs the wait for as long as the step. Their waits turn the message loop through
# tests/MessagePump.h, which ends by the monotonic clock. A comment may name the function.
#
#   cmake -DSOURCE_DIR=<repository> -P tests/tools/no-wall-clock-pump.cmake
if(NOT IS_DIRECTORY "${SOURCE_DIR}/tests" OR NOT IS_DIRECTORY "${SOURCE_DIR}/bench")
    message(FATAL_ERROR "SOURCE_DIR must name the repository: '${SOURCE_DIR}'")
endif()

set(patterns "")
foreach(folder tests bench)
    foreach(extension h hpp cpp cc c)
        list(APPEND patterns "${SOURCE_DIR}/${folder}/*.${extension}")
    endforeach()
endforeach()
file(GLOB_RECURSE sources LIST_DIRECTORIES false ${patterns})

set(calls "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "runDispatchLoopUntil")
    foreach(line IN LISTS lines)
        # The code of the line, without a comment at its end.
        string(FIND "${line}" "//" comment)
        if(comment GREATER_EQUAL 0)
            string(SUBSTRING "${line}" 0 ${comment} line)
        endif()
        if(line MATCHES "runDispatchLoopUntil")
            file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
            string(STRIP "${line}" line)
            string(APPEND calls "\n  ${relative}: ${line}")
        endif()
    endforeach()
endforeach()

list(LENGTH sources count)
if(calls)
    message(FATAL_ERROR "runDispatchLoopUntil ends by the wall clock; turn the message loop with "
                        "MessagePump::runFor (tests/MessagePump.h) instead:${calls}")
endif()
message(STATUS "${count} sources of the tests and the benchmarks: none turns the message loop by the wall clock")
