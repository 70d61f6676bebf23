// Opens and closes the built Vellmorin VST3 and an empty reference VST3 many times in one
// process and prints the time per open and per close, with the targets beside the figures:
// opening within 1.5 times the empty plug-in, closing within 50 ms. It reports; it does not
// judge, so its exit code says only whether it could measure.
//
//   VellmorinBench [--iterations N] [--pump-ms M]

#include "PluginHost.h"
#include "TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace
{
constexpr double openRatioTarget = 1.5;
constexpr double closeTargetMilliseconds = 50.0;

struct Options
{
    int iterations = 50;
    int pumpMilliseconds = 100;   // long enough for a few ticks of the plug-in's 40 ms timer
};

struct Statistics
{
    double mean = 0, median = 0, max = 0;

    static Statistics of (std::vector<double> values)
    {
        Statistics s;

        if (values.empty())
            return s;

        std::sort (values.begin(), values.end());
        s.mean = std::accumulate (values.begin(), values.end(), 0.0) / (double) values.size();
        s.median = values[values.size() / 2];
        s.max = values.back();
        return s;
    }
};

struct Figures
{
    juce::String name;
    std::vector<double> open, close;
    bool complete = false;
};

int intArgument (const juce::StringArray& args, const juce::String& name, int fallback)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? juce::jmax (1, args[index + 1].getIntValue()) : fallback;
}

// The description is found once; every round then creates an instance, lets the message
// loop run while it is open, and deletes it. Only the creation and the deletion are timed.
Figures measure (const juce::String& name, const juce::File& binary, const Options& options)
{
    Figures figures { name, {}, {}, false };
    PluginHost host (PluginHost::Format::vst3, binary);

    if (! host.scan())
    {
        std::fprintf (stderr, "%s: %s\n", name.toRawUTF8(), host.error().toRawUTF8());
        return figures;
    }

    for (int round = 0; round < options.iterations; ++round)
    {
        const auto beforeOpen = juce::Time::getMillisecondCounterHiRes();
        auto instance = host.createInstance();
        const auto afterOpen = juce::Time::getMillisecondCounterHiRes();

        if (instance == nullptr)
        {
            std::fprintf (stderr, "%s: instance %d: %s\n", name.toRawUTF8(), round + 1, host.error().toRawUTF8());
            return figures;
        }

        PluginHost::pumpMessages (options.pumpMilliseconds);

        const auto beforeClose = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        const auto afterClose = juce::Time::getMillisecondCounterHiRes();

        figures.open.push_back (afterOpen - beforeOpen);
        figures.close.push_back (afterClose - beforeClose);

        // Whatever the closed instance left queued runs here, outside the timed spans.
        PluginHost::pumpMessages (10);
    }

    figures.complete = true;
    return figures;
}

void printRow (const Figures& figures)
{
    const auto open = Statistics::of (figures.open);
    const auto close = Statistics::of (figures.close);

    std::printf ("%-20s %9.2f %9.2f %9.2f %9.2f   %9.2f %9.2f %9.2f\n", figures.name.toRawUTF8(),
                 figures.open.front(), open.mean, open.median, open.max, close.mean, close.median, close.max);
}

const char* verdict (bool met)
{
    return met ? "met" : "MISSED";
}
} // namespace

int main (int argc, char** argv)
{
    // The plug-in writes settings and logs under HOME; keep them out of the real profile.
    TestEnvironment::redirectHome();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    Options options;
    options.iterations = intArgument (args, "--iterations", options.iterations);
    options.pumpMilliseconds = intArgument (args, "--pump-ms", options.pumpMilliseconds);

    int exitCode = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;

        // The reference goes first, so that the one-off costs of JUCE's VST3 hosting land on it.
        const auto reference = measure ("reference (empty)", juce::File (VELLMORIN_REFERENCE_BINARY), options);
        const auto vellmorin = measure ("Vellmorin", juce::File (VELLMORIN_VST3_BINARY), options);

        if (! reference.complete || ! vellmorin.complete)
        {
            exitCode = 1;
        }
        else
        {
            std::printf ("VST3, %d instances each, opened and closed one after the other, message loop run %d ms while open\n\n",
                         options.iterations, options.pumpMilliseconds);
            std::printf ("%-20s %39s   %29s\n", "", "open ms", "close ms");
            std::printf ("%-20s %9s %9s %9s %9s   %9s %9s %9s\n", "plug-in", "first", "mean", "median", "max", "mean",
                         "median", "max");
            printRow (reference);
            printRow (vellmorin);

            const auto referenceOpen = Statistics::of (reference.open);
            const auto vellmorinOpen = Statistics::of (vellmorin.open);
            const auto referenceClose = Statistics::of (reference.close);
            const auto vellmorinClose = Statistics::of (vellmorin.close);

            const auto openRatio = vellmorinOpen.mean / juce::jmax (1.0e-6, referenceOpen.mean);
            const auto openMedianRatio = vellmorinOpen.median / juce::jmax (1.0e-6, referenceOpen.median);
            const auto closeRatio = vellmorinClose.mean / juce::jmax (1.0e-6, referenceClose.mean);

            std::printf ("\n");
            std::printf ("open  Vellmorin / reference, mean    %8.2f x    target <= %.1f x   %s\n", openRatio,
                         openRatioTarget, verdict (openRatio <= openRatioTarget));
            std::printf ("open  Vellmorin / reference, median  %8.2f x    target <= %.1f x   %s\n", openMedianRatio,
                         openRatioTarget, verdict (openMedianRatio <= openRatioTarget));
            std::printf ("close Vellmorin, slowest             %8.2f ms   target <= %.0f ms    %s\n", vellmorinClose.max,
                         closeTargetMilliseconds, verdict (vellmorinClose.max <= closeTargetMilliseconds));
            std::printf ("close Vellmorin / reference, mean    %8.2f x\n", closeRatio);
        }
    }

    TestEnvironment::home().deleteRecursively();
    return exitCode;
}
