#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <numeric>
#include <vector>

// What the benchmarks print: a summary of measured times, the verdict beside a target, and
// their whole-number options.
namespace BenchFigures
{
struct Summary
{
    double mean = 0, median = 0, p99 = 0, max = 0;

    static Summary of (std::vector<double> values)
    {
        Summary s;
        if (values.empty())
            return s;
        std::sort (values.begin(), values.end());
        s.mean = std::accumulate (values.begin(), values.end(), 0.0) / (double) values.size();
        s.median = values[values.size() / 2];
        s.p99 = values[std::min (values.size() - 1, (size_t) ((double) values.size() * 0.99))];
        s.max = values.back();
        return s;
    }
};

inline const char* verdict (bool met)
{
    return met ? "met" : "MISSED";
}

// The number after the option's name, at least 1; the fallback when it is not given.
inline int intArgument (int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == name)
            return juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
    return fallback;
}
}   // namespace BenchFigures
