// The synchronisation with a linked unit through the built VST3, against a simulated unit:
// - CPU time per second of one linked instance with no editor, beside the empty reference
//   plug-in: what the instance's own threads spend, and the whole process (host loop and
//   simulated unit included) for comparison;
// - latency from a host parameter change to its request arriving at the unit, median and
//   99th percentile, each change its own request;
// - requests per second under continuous automation, and whether the final value arrives.
// Prints the figures with the targets beside them; the exit code says only whether it could
// measure. Opens sockets and the plug-in broadcasts: run it only inside the private test
// network (bench/run).
//
//   VellmorinSyncBench [--changes N] [--automation-seconds S] [--cpu-seconds S]

#include "BenchFigures.h"
#include "BuiltPlugins.h"
#include "HostedState.h"
#include "PluginHost.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace
{
using namespace BenchFigures;

using Clock = std::chrono::steady_clock;

constexpr double latencyTargetMs = 150.0;
constexpr double requestRateTarget = 10.0;
constexpr double idleCpuRatioTarget = 1.5;

constexpr int inputParameter = 0;   // Input L, the unit's address 2
constexpr int inputAddress = 2;
constexpr int inputMaximum = 1023;
constexpr int requestSpacingMs = 100;

double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

double processCpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

std::vector<SimulatedUnit::Request> knobRequests (const SimulatedUnit& unit)
{
    std::vector<SimulatedUnit::Request> found;
    for (const auto& request : unit.receivedRequests())
        if (request.path.rfind ("/knob?", 0) == 0)
            found.push_back (request);
    return found;
}

// The whole number the unit keeps for a plug-in value on the input's range of 0 to 1023.
int inputUnitValue (float value)
{
    return (int) ((double) value * inputMaximum);
}

//==============================================================================
// CPU time by thread id, from the kernel's per-thread clocks: the clock id that glibc's
// pthread_getcpuclockid builds, made from a thread id, since the plug-in's threads have no
// pthread_t the host could know.
std::map<int, double> threadCpuMilliseconds()
{
    std::map<int, double> cpu;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto tid = task.getFileName().getIntValue();
        const auto clock = (clockid_t) (((~(unsigned) tid) << 3) | 6u);
        timespec now {};
        if (tid > 0 && clock_gettime (clock, &now) == 0)
            cpu[tid] = (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
    }
    return cpu;
}

struct CpuFigures
{
    double process = 0;   // ms per second, every thread
    double plugIn = 0;    // ms per second, less the threads the host and the unit had before
};

// The host's message loop runs as a host's would; the instance's own threads (its message
// thread, timer thread and workers, also those that end during the measurement) are what
// the process spends beyond the threads that existed before the instance.
CpuFigures measureCpu (const std::map<int, double>& threadsBeforeInstance, int seconds)
{
    const auto threadsBefore = threadCpuMilliseconds();
    const auto processBefore = processCpuMilliseconds();
    const auto wallBefore = Clock::now();
    PluginHost::pumpMessages (seconds * 1000);
    const auto wallSeconds = millisecondsBetween (wallBefore, Clock::now()) / 1000.0;
    const auto process = processCpuMilliseconds() - processBefore;
    const auto threadsAfter = threadCpuMilliseconds();

    double hostThreads = 0;
    for (const auto& [tid, before] : threadsBefore)
        if (threadsBeforeInstance.count (tid) > 0 && threadsAfter.count (tid) > 0)
            hostThreads += threadsAfter.at (tid) - before;

    return { process / wallSeconds, (process - hostThreads) / wallSeconds };
}

// The input knob shows the unit's input position: the unit's positions have been taken.
bool waitForRecall (juce::AudioPluginInstance& instance, const SimulatedUnit& unit)
{
    const auto expected = (double) unit.control (inputAddress).value / inputMaximum;
    return PluginHost::pumpUntil (
        [&]
        {
            const auto state = HostedState::current (instance, PluginHost::Format::vst3);
            return std::abs (HostedState::knobText (state, 0).getDoubleValue() - expected) < 0.006;
        },
        15000);
}

// Each change waits until the previous request is past the spacing, at a random phase of
// the plug-in's timer, so every change is a request of its own.
bool reportLatency (juce::AudioPluginInstance& instance, SimulatedUnit& unit, int changes)
{
    auto* parameter = instance.getParameters()[inputParameter];
    juce::Random random (17);
    std::vector<double> latencies;
    int lost = 0;

    for (int i = 0; i < changes; ++i)
    {
        unit.clearReceived();
        const auto value = 0.30f + 0.01f * (float) (i % 40);
        const auto changedAt = Clock::now();
        parameter->setValue (value);

        if (! PluginHost::pumpUntil ([&] { return ! knobRequests (unit).empty(); }, 2000))
        {
            ++lost;
            continue;
        }
        latencies.push_back (millisecondsBetween (changedAt, knobRequests (unit).front().received));
        PluginHost::pumpMessages (requestSpacingMs + 10 + random.nextInt (40));
    }

    const auto p = Summary::of (latencies);
    std::printf ("\nlatency from a host parameter change to the request at the unit, %d changes, one request each\n",
                 changes);
    std::printf ("median %8.1f ms   p99 %8.1f ms   max %8.1f ms   target p99 <= %.0f ms   %s\n", p.median, p.p99, p.max,
                 latencyTargetMs, verdict (lost == 0 && p.p99 <= latencyTargetMs));
    if (lost > 0)
        std::printf ("%d changes never reached the unit\n", lost);
    return ! latencies.empty();
}

// The most requests that arrived within any one second.
int peakRequestsPerSecond (const std::vector<SimulatedUnit::Request>& requests)
{
    int peak = 0;
    for (size_t first = 0; first < requests.size(); ++first)
    {
        size_t last = first;
        while (last < requests.size()
               && millisecondsBetween (requests[first].received, requests[last].received) < 1000.0)
            ++last;
        peak = std::max (peak, (int) (last - first));
    }
    return peak;
}

// A new value every 5 ms, far faster than the unit is sent requests; the last one is a
// value the sequence had not reached, so it arrives only if the final value is delivered.
void reportContinuousAutomation (juce::AudioPluginInstance& instance, SimulatedUnit& unit, int seconds)
{
    auto* parameter = instance.getParameters()[inputParameter];
    constexpr int changeEveryMs = 5;
    constexpr float finalValue = 0.77f;

    unit.clearReceived();
    const auto start = Clock::now();
    int changes = 0;
    while (millisecondsBetween (start, Clock::now()) < seconds * 1000.0)
    {
        parameter->setValue (0.10f + 0.01f * (float) (changes % 50));
        ++changes;
        PluginHost::pumpMessages (changeEveryMs);
    }
    parameter->setValue (finalValue);
    const auto lastChange = Clock::now();
    const auto duration = millisecondsBetween (start, lastChange) / 1000.0;

    const auto expected = inputUnitValue (finalValue);
    const bool delivered = PluginHost::pumpUntil ([&] { return unit.control (inputAddress).value == expected; }, 3000);
    const auto deliveredAfter = millisecondsBetween (lastChange, Clock::now());

    const auto requests = knobRequests (unit);
    const auto rate = (double) requests.size() / duration;
    const auto peak = peakRequestsPerSecond (requests);

    std::printf ("\ncontinuous automation, %d changes %d ms apart over %.1f s\n", changes + 1, changeEveryMs, duration);
    std::printf ("requests per second   mean %6.2f   peak in any second %3d   target <= %.0f   %s\n", rate, peak,
                 requestRateTarget, verdict (peak <= (int) requestRateTarget));
    std::printf (
        "final value at the unit   %s (unit %d, expected %d), %.0f ms after the last change   target always   %s\n",
        delivered ? "delivered" : "NOT delivered", unit.control (inputAddress).value, expected, deliveredAfter,
        verdict (delivered));
}
}   // namespace

int main (int argc, char** argv)
{
    // The plug-in writes settings and logs under HOME; keep them out of the real profile.
    TestEnvironment::redirectHome();

    const auto changes = intArgument (argc, argv, "--changes", 500);
    const auto automationSeconds = intArgument (argc, argv, "--automation-seconds", 5);
    const auto cpuSeconds = intArgument (argc, argv, "--cpu-seconds", 5);

    int exitCode = 1;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;

        SimulatedUnit unit (SimulatedUnit::Identity::at ("192.0.2.10"));
        unit.setControl (inputAddress, { 409, inputMaximum, 0, 0, 0 });
        unit.setStatusInterval (30);
        PluginHost reference (PluginHost::Format::vst3, juce::File (BuiltPlugins::reference));
        PluginHost vellmorin (PluginHost::Format::vst3, juce::File (BuiltPlugins::vst3));

        if (! unit.start())
            std::fprintf (stderr, "the simulated unit did not start: %s\n", unit.lastError().c_str());
        else if (! reference.scan() || ! vellmorin.scan())
            std::fprintf (stderr, "scan failed: %s %s\n", reference.error().toRawUTF8(), vellmorin.error().toRawUTF8());
        else
        {
            TestEnvironment::clearProductFolder();
            // Whatever the host starts with its first plug-in (its timer thread) counts as
            // the host's in both measurements.
            reference.createInstance().reset();
            PluginHost::pumpMessages (200);

            auto threadsBeforeInstance = threadCpuMilliseconds();
            auto instance = reference.createInstance();
            PluginHost::pumpMessages (1000);   // past the opening's own work
            const auto referenceCpu = measureCpu (threadsBeforeInstance, cpuSeconds);
            instance.reset();
            PluginHost::pumpMessages (200);

            threadsBeforeInstance = threadCpuMilliseconds();
            instance = vellmorin.createInstance();
            if (instance == nullptr || ! waitForRecall (*instance, unit))
            {
                std::fprintf (stderr, "Vellmorin did not link the simulated unit\n");
            }
            else
            {
                PluginHost::pumpMessages (1000);
                const auto vellmorinCpu = measureCpu (threadsBeforeInstance, cpuSeconds);
                const auto ratio = vellmorinCpu.plugIn / juce::jmax (1.0e-6, referenceCpu.plugIn);

                std::printf ("CPU time per second of one instance with no editor, %d s each\n", cpuSeconds);
                std::printf ("%-24s %14s %24s\n", "", "instance ms/s", "whole process ms/s");
                std::printf ("%-24s %14.2f %24.2f\n", "reference (empty)", referenceCpu.plugIn, referenceCpu.process);
                std::printf ("%-24s %14.2f %24.2f\n", "Vellmorin, linked", vellmorinCpu.plugIn, vellmorinCpu.process);
                std::printf ("Vellmorin / reference   %.2f x   target <= %.1f x   %s\n", ratio, idleCpuRatioTarget,
                             verdict (ratio <= idleCpuRatioTarget));

                if (reportLatency (*instance, unit, changes))
                    exitCode = 0;
                reportContinuousAutomation (*instance, unit, automationSeconds);
            }
            instance.reset();
            PluginHost::pumpMessages (50);
        }
    }

    TestEnvironment::home().deleteRecursively();
    return exitCode;
}
