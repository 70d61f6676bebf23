// Opens and closes the built Vellmorin VST3 and an empty reference VST3 many times in one
// process, alone and beside one open instance of the same plug-in, and prints the time per
// open and per close, with the targets beside the figures:
// opening within 1.5 times the empty plug-in, closing within 50 ms. Then, for both, the time
// of a state get and set (10,000 of each) and the resident memory of 1 and of 16 instances.
// It reports; it does not judge, so its exit code says only whether it could measure.
//
//   VellmorinBench [--iterations N] [--pump-ms M] [--state-calls N]

#include "BenchFigures.h"
#include "BuiltPlugins.h"
#include "PluginHost.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace
{
using namespace BenchFigures;

constexpr double openRatioTarget = 1.5;
constexpr double closeTargetMilliseconds = 50.0;

struct Options
{
    int iterations = 50;
    int pumpMilliseconds = 100;   // long enough for a few ticks of the plug-in's 40 ms timer
};

struct Figures
{
    juce::String name;
    std::vector<double> open, close;
    bool complete = false;
};

// The description is found once; every round then creates an instance, lets the message
// loop run while it is open, and deletes it. Only the creation and the deletion are timed.
// With a keeper, one instance of the same plug-in stays open all along, as in a session: the
// plug-in's framework then stays up between the rounds instead of starting anew each time.
Figures measure (const juce::String& name, const juce::File& binary, const Options& options, bool withKeeper = false)
{
    Figures figures { name, {}, {}, false };
    PluginHost host (PluginHost::Format::vst3, binary);

    if (! host.scan())
    {
        std::fprintf (stderr, "%s: %s\n", name.toRawUTF8(), host.error().toRawUTF8());
        return figures;
    }

    std::unique_ptr<juce::AudioPluginInstance> keeper;
    if (withKeeper)
    {
        keeper = host.createInstance();
        PluginHost::pumpMessages (options.pumpMilliseconds);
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
    const auto open = Summary::of (figures.open);
    const auto close = Summary::of (figures.close);

    std::printf ("%-20s %9.2f %9.2f %9.2f %9.2f   %9.2f %9.2f %9.2f\n", figures.name.toRawUTF8(), figures.open.front(),
                 open.mean, open.median, open.max, close.mean, close.median, close.max);
}

// The open and close times of both plug-ins, with the targets beside the figures.
void reportOpenAndClose (const char* title, const Figures& reference, const Figures& vellmorin)
{
    std::printf ("\n%s\n", title);
    std::printf ("%-20s %39s   %29s\n", "", "open ms", "close ms");
    std::printf ("%-20s %9s %9s %9s %9s   %9s %9s %9s\n", "plug-in", "first", "mean", "median", "max", "mean", "median",
                 "max");
    printRow (reference);
    printRow (vellmorin);

    const auto referenceOpen = Summary::of (reference.open);
    const auto vellmorinOpen = Summary::of (vellmorin.open);
    const auto referenceClose = Summary::of (reference.close);
    const auto vellmorinClose = Summary::of (vellmorin.close);

    const auto openRatio = vellmorinOpen.mean / juce::jmax (1.0e-6, referenceOpen.mean);
    const auto openMedianRatio = vellmorinOpen.median / juce::jmax (1.0e-6, referenceOpen.median);
    const auto closeRatio = vellmorinClose.mean / juce::jmax (1.0e-6, referenceClose.mean);

    std::printf ("open  Vellmorin / reference, mean    %8.2f x    target <= %.1f x   %s\n", openRatio, openRatioTarget,
                 verdict (openRatio <= openRatioTarget));
    std::printf ("open  Vellmorin / reference, median  %8.2f x    target <= %.1f x   %s\n", openMedianRatio,
                 openRatioTarget, verdict (openMedianRatio <= openRatioTarget));
    std::printf ("close Vellmorin, slowest             %8.2f ms   target <= %.0f ms    %s\n", vellmorinClose.max,
                 closeTargetMilliseconds, verdict (vellmorinClose.max <= closeTargetMilliseconds));
    std::printf ("close Vellmorin / reference, mean    %8.2f x\n", closeRatio);
}

//==============================================================================
struct StateFigures
{
    double getMicroseconds = 0, setMicroseconds = 0;
};

// A session's state as the host stores it, taken once and written back again and again.
StateFigures measureState (PluginHost& host, int calls)
{
    StateFigures figures;
    auto instance = host.createInstance();
    if (instance == nullptr)
        return figures;

    juce::MemoryBlock chunk;
    const auto beforeGet = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < calls; ++i)
    {
        chunk.reset();
        instance->getStateInformation (chunk);
    }
    const auto beforeSet = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < calls; ++i)
        instance->setStateInformation (chunk.getData(), (int) chunk.getSize());
    const auto afterSet = juce::Time::getMillisecondCounterHiRes();

    figures.getMicroseconds = (beforeSet - beforeGet) * 1000.0 / calls;
    figures.setMicroseconds = (afterSet - beforeSet) * 1000.0 / calls;
    PluginHost::pumpMessages (50);   // the knob moves a restore queued for the message thread
    return figures;
}

double residentMegabytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return fields.size() > 1 ? fields[1].getDoubleValue() * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0) : 0.0;
}

struct MemoryFigures
{
    double one = 0, sixteen = 0, perExtraInstance = 0;
};

MemoryFigures measureMemory (PluginHost& host)
{
    MemoryFigures figures;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    const auto before = residentMegabytes();

    instances.push_back (host.createInstance());
    PluginHost::pumpMessages (200);
    figures.one = residentMegabytes() - before;

    while (instances.size() < 16)
        instances.push_back (host.createInstance());
    PluginHost::pumpMessages (500);
    figures.sixteen = residentMegabytes() - before;
    figures.perExtraInstance = (figures.sixteen - figures.one) / 15.0;

    instances.clear();
    PluginHost::pumpMessages (50);
    return figures;
}

void reportStateAndMemory (const juce::File& referenceBinary, const juce::File& vellmorinBinary, int stateCalls)
{
    PluginHost reference (PluginHost::Format::vst3, referenceBinary);
    PluginHost vellmorin (PluginHost::Format::vst3, vellmorinBinary);
    if (! reference.scan() || ! vellmorin.scan())
        return;

    const auto referenceState = measureState (reference, stateCalls);
    const auto vellmorinState = measureState (vellmorin, stateCalls);
    std::printf ("\nstate, %d calls each, through JUCE's VST3 hosting   get us   set us\n", stateCalls);
    std::printf ("%-20s %33.2f %8.2f\n", "reference (empty)", referenceState.getMicroseconds,
                 referenceState.setMicroseconds);
    std::printf ("%-20s %33.2f %8.2f\n", "Vellmorin", vellmorinState.getMicroseconds, vellmorinState.setMicroseconds);

    // Resident memory grows in steps the allocator chooses; the figures are rough.
    const auto referenceMemory = measureMemory (reference);
    const auto vellmorinMemory = measureMemory (vellmorin);
    std::printf ("\nresident memory, no editor          1 instance MB   16 instances MB   per extra instance MB\n");
    std::printf ("%-20s %26.1f %17.1f %23.2f\n", "reference (empty)", referenceMemory.one, referenceMemory.sixteen,
                 referenceMemory.perExtraInstance);
    std::printf ("%-20s %26.1f %17.1f %23.2f\n", "Vellmorin", vellmorinMemory.one, vellmorinMemory.sixteen,
                 vellmorinMemory.perExtraInstance);
    std::printf ("per extra instance, Vellmorin / reference   %.2f x\n",
                 vellmorinMemory.perExtraInstance / juce::jmax (1.0e-3, referenceMemory.perExtraInstance));
}
//==============================================================================
// The end of a unit search shows in the day's log; the link fields are set before it.
int searchesEndedSoFar()
{
    const juce::String endOfSearch ("device finder done gesetzt");
    const auto log = TestEnvironment::productFolder()
                         .getChildFile (juce::Time::getCurrentTime().formatted ("%d-%m-%Y") + ".txt")
                         .loadFileAsString();
    int count = 0;
    for (int at = log.indexOf (endOfSearch); at >= 0; at = log.indexOf (at + 1, endOfSearch))
        ++count;
    return count;
}

// Milliseconds from creating an instance to the end of its search, or -1.
double timeToLink (PluginHost& host, std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    const auto before = searchesEndedSoFar();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance = host.createInstance();
    if (instance == nullptr || ! PluginHost::pumpUntil ([&] { return searchesEndedSoFar() > before; }, 10000))
        return -1.0;
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// One simulated unit answering at once: the first session finds it by broadcast, the next
// at the address the first one stored.
void reportTimeToLink (const juce::File& vellmorinBinary)
{
    SimulatedUnit unit (SimulatedUnit::Identity::at ("192.0.2.10"));
    PluginHost vellmorin (PluginHost::Format::vst3, vellmorinBinary);
    if (! unit.start() || ! vellmorin.scan())
        return;

    TestEnvironment::clearProductFolder();
    std::unique_ptr<juce::AudioPluginInstance> instance;
    const auto byBroadcast = timeToLink (vellmorin, instance);
    instance.reset();
    PluginHost::pumpMessages (50);
    const auto byStoredAddress = timeToLink (vellmorin, instance);
    instance.reset();

    std::printf ("\ntime from a new instance to the linked unit (one simulated unit, answering at once)\n");
    std::printf ("by stored address   %8.1f ms   target <= 100 ms\n", byStoredAddress);
    std::printf ("by broadcast        %8.1f ms   target <= 1000 ms of silence + 100 ms\n", byBroadcast);
}
}   // namespace

int main (int argc, char** argv)
{
    // The plug-in writes settings and logs under HOME; keep them out of the real profile.
    TestEnvironment::redirectHome();

    Options options;
    options.iterations = intArgument (argc, argv, "--iterations", options.iterations);
    options.pumpMilliseconds = intArgument (argc, argv, "--pump-ms", options.pumpMilliseconds);
    const auto stateCalls = intArgument (argc, argv, "--state-calls", 10000);

    int exitCode = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;

        // The reference goes first, so that the one-off costs of JUCE's VST3 hosting land on it.
        const auto reference = measure ("reference (empty)", juce::File (BuiltPlugins::reference), options);
        const auto vellmorin = measure ("Vellmorin", juce::File (BuiltPlugins::vst3), options);
        const auto referenceInSession =
            measure ("reference (empty)", juce::File (BuiltPlugins::reference), options, true);
        const auto vellmorinInSession = measure ("Vellmorin", juce::File (BuiltPlugins::vst3), options, true);

        if (! reference.complete || ! vellmorin.complete || ! referenceInSession.complete
            || ! vellmorinInSession.complete)
        {
            exitCode = 1;
        }
        else
        {
            std::printf (
                "VST3, %d instances each, opened and closed one after the other, message loop run %d ms while open\n",
                options.iterations, options.pumpMilliseconds);
            reportOpenAndClose ("alone (the plug-in's framework starts anew for each)", reference, vellmorin);
            reportOpenAndClose ("beside one open instance of the same plug-in (as in a session)", referenceInSession,
                                vellmorinInSession);

            reportStateAndMemory (juce::File (BuiltPlugins::reference), juce::File (BuiltPlugins::vst3), stateCalls);
            reportTimeToLink (juce::File (BuiltPlugins::vst3));
        }
    }

    TestEnvironment::home().deleteRecursively();
    return exitCode;
}
