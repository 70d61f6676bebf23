#pragma once

// How long the tests wait for what they check. Each deadline is written for the release build
// on a busy machine; the sanitizer builds run the same code several times slower
// (ThreadSanitizer most, and a loaded machine slows it again), so the waits' deadlines are
// multiplied by the build's factor, and by VELLMORIN_TEST_TIME_SCALE when it is set, for a
// slower machine still. A longer deadline only lets a late right outcome arrive: no check of
// what happens changes, and a wait for something that must not happen watches longer.
#include <cmath>
#include <cstdlib>

#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define VELLMORIN_TESTS_UNDER_THREAD_SANITIZER 1
 #endif
 #if __has_feature(address_sanitizer)
  #define VELLMORIN_TESTS_UNDER_ADDRESS_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define VELLMORIN_TESTS_UNDER_THREAD_SANITIZER 1
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define VELLMORIN_TESTS_UNDER_ADDRESS_SANITIZER 1
#endif

namespace TestDeadlines
{
#if defined(VELLMORIN_TESTS_UNDER_THREAD_SANITIZER)
inline constexpr double buildFactor = 4.0;
#elif defined(VELLMORIN_TESTS_UNDER_ADDRESS_SANITIZER)
inline constexpr double buildFactor = 2.0;
#else
inline constexpr double buildFactor = 1.0;
#endif

inline double scale()
{
    static const double factor = []
    {
        const char* text = std::getenv ("VELLMORIN_TEST_TIME_SCALE");
        const double machine = text != nullptr ? std::atof (text) : 0.0;
        return buildFactor * (machine > 0.0 ? machine : 1.0);
    }();
    return factor;
}

// A deadline of this many milliseconds in the release build, for this build and machine.
inline int scaled (int milliseconds)
{
    return (int) std::lround (milliseconds * scale());
}
}   // namespace TestDeadlines
