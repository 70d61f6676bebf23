#pragma once

// Where this build put the plug-in binaries that the tests and benchmarks load. The build
// writes the definitions (BuiltPlugins.cpp in the build folder), so that no other file carries
// a path of this clone and every other file stays in the compiler cache for any clone.
namespace BuiltPlugins
{
extern const char* const vst3;
extern const char* const vst2;
extern const char* const reference;               // the empty reference plug-in; "" without the benchmarks
extern const char* const unloadedWorkersModule;   // a module of the worker pool alone; "" without the tests
}   // namespace BuiltPlugins
