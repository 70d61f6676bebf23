// Sixteen instances in one process with three simulated units, printed, not judged:
// - the time from creating the sixteen in a row (as a host loading a session does) until
//   every one is linked. Sixteen instances share three units, so the slaves are asked to
//   choose; this bench answers every question at once with the first unit offered, as the
//   editor's chooser would on a quick click. The instances are the plug-in's processor built
//   into this program, so the bench can see and answer them.
// - the CPU time per second of sixteen idle instances: the linked ones above, the built VST3
//   (whose slaves wait for an answer nobody gives), and sixteen empty reference plug-ins.
// Starts simulated units and broadcasts: run it only inside the private test network
// (bench/run).
//
//   VellmorinInstancesBench [--idle-seconds N]

#include "BenchFigures.h"
#include "BuiltPlugins.h"
#include "PluginHost.h"
#include "TestEnvironment.h"
#include "core/GlobalData.h"
#include "plugin/VellmorinProcessor.h"
#include "sim/SimulatedUnit.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr int instanceCount = 16;
constexpr int linkTimeoutMs = 120000;

double processCpuSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// CPU milliseconds per second while the message loop runs and nothing else happens.
double idleCpuMillisecondsPerSecond (int seconds)
{
    const auto before = processCpuSeconds();
    PluginHost::pumpMessages (seconds * 1000);
    return (processCpuSeconds() - before) * 1000.0 / seconds;
}

// What the editor's chooser leaves when the user takes the first unit offered; true when
// there was a question.
bool answerQuestion (GlobalData& data)
{
    const bool asked = data.CheckShowChooseDeviceAlert() | data.CheckShowDevicesOccupiedAlert();
    if (! asked)
        return false;
    // A slave's waiting thread links the chosen unit; in the master the chooser links it.
    data.SetDeviceIp (data.GetBroadcastIp (1));
    data.SetDeviceChosen (true);
    if (data.GetIsMaster())
        data.SetDeviceFound();
    data.SetWaitingForDeviceChoice (false);
    return true;
}

struct LinkFigures
{
    double milliseconds = -1;
    int questions = 0;
};

LinkFigures linkSixteen (std::vector<std::unique_ptr<VellmorinProcessor>>& instances)
{
    LinkFigures figures;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < instanceCount; ++i)
        instances.push_back (std::make_unique<VellmorinProcessor>());

    const bool linked = PluginHost::pumpUntil (
        [&]
        {
            bool all = true;
            for (auto& instance : instances)
            {
                auto& data = *instance->GetGlobalData();
                if (answerQuestion (data))
                    ++figures.questions;
                all = all && data.GetDeviceFound() && ! data.GetDeviceFinderRunning();
            }
            return all;
        },
        linkTimeoutMs);

    if (linked)
        figures.milliseconds = juce::Time::getMillisecondCounterHiRes() - start;
    return figures;
}

double hostedIdleCpu (const juce::File& binary, int idleSeconds)
{
    PluginHost host (PluginHost::Format::vst3, binary);
    if (! host.scan())
        return -1.0;

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < instanceCount; ++i)
        instances.push_back (host.createInstance());
    PluginHost::pumpMessages (3000);   // past the registrations and the master's first discovery

    const auto figure = idleCpuMillisecondsPerSecond (idleSeconds);
    instances.clear();
    PluginHost::pumpMessages (100);
    return figure;
}
}   // namespace

int main (int argc, char** argv)
{
    // The plug-in writes settings and logs under HOME; keep them out of the real profile.
    TestEnvironment::redirectHome();
    const int idleSeconds = BenchFigures::intArgument (argc, argv, "--idle-seconds", 5);
    int exitCode = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;

        std::vector<std::unique_ptr<SimulatedUnit>> units;
        for (int i = 0; i < 3; ++i)
        {
            units.push_back (std::make_unique<SimulatedUnit> (SimulatedUnit::Identity::at (
                "192.0.2." + std::to_string (10 + i), "VELMOR 0" + std::to_string (i + 1))));
            if (! units.back()->start())
            {
                std::printf ("a simulated unit did not start: %s\n", units.back()->lastError().c_str());
                return 1;
            }
        }

        const auto nothingLoadedIdle = idleCpuMillisecondsPerSecond (idleSeconds);
        std::vector<std::unique_ptr<VellmorinProcessor>> instances;
        const auto link = linkSixteen (instances);
        const auto linkedIdle = link.milliseconds >= 0 ? idleCpuMillisecondsPerSecond (idleSeconds) : -1.0;
        instances.clear();
        PluginHost::pumpMessages (100);

        const auto referenceIdle = hostedIdleCpu (juce::File (BuiltPlugins::reference), idleSeconds);
        TestEnvironment::clearProductFolder();
        const auto hostedIdle = hostedIdleCpu (juce::File (BuiltPlugins::vst3), idleSeconds);

        std::printf ("%d instances created in a row, 3 simulated units, every question answered at once\n",
                     instanceCount);
        std::printf ("time until every instance is linked   %9.1f ms   (%d question%s answered)\n", link.milliseconds,
                     link.questions, link.questions == 1 ? "" : "s");
        std::printf ("\nCPU time of %d idle instances, %d s each                 ms per second\n", instanceCount,
                     idleSeconds);
        std::printf ("%-52s %9.2f\n", "no instance (this program and the units alone)", nothingLoadedIdle);
        std::printf ("%-52s %9.2f\n", "reference (empty), hosted VST3", referenceIdle);
        std::printf ("%-52s %9.2f\n", "Vellmorin, linked (processors in this program)", linkedIdle);
        std::printf ("%-52s %9.2f\n", "Vellmorin, hosted VST3, questions left open", hostedIdle);
        exitCode = link.milliseconds >= 0 && referenceIdle >= 0 && hostedIdle >= 0 ? 0 : 1;
    }

    TestEnvironment::home().deleteRecursively();
    return exitCode;
}
