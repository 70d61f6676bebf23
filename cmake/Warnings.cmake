# Warnings apply to our own sources only: JUCE's module sources are compiled into the same
# targets and keep JUCE's own settings.
set(VELLMORIN_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wunused)
if(VELLMORIN_WERROR)
    list(APPEND VELLMORIN_WARNING_FLAGS -Werror)
endif()
# The sanitizers' instrumentation disturbs GCC's flow analysis: it reports "may be used
# uninitialized" inside the standard library where nothing is.
if(VELLMORIN_SANITIZE OR VELLMORIN_SANITIZE_THREAD)
    list(APPEND VELLMORIN_WARNING_FLAGS -Wno-maybe-uninitialized)
endif()
