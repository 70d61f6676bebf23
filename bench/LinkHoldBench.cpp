// How long the built VST3 holds the host's message thread while instances share simulated
// units that misbehave: a silent stored unit, a unit in use by another instance, two units
// with one name, a stored unit quiet on the discovery, a third instance whose unit is off,
// a master closed while the project opens, a unit lost and back, a stereo session on a unit
// in dual mono. For each case, over a fixed window (the links, the slaves' checks, the
// master's first re-discovery and any probe fall within it):
// - the largest and the 99th-percentile gap between turns of the host's message loop (turns
//   of about a millisecond when nothing holds it), calls into the plug-in included; the
//   longest call is printed beside them, and where the longest gap went by the kernel's
//   account (ran, waited for a CPU, blocked), since a busy machine stretches gaps too;
// - the time to close the case's instances at the end, as a host closing the project.
// A VST3 plug-in on Linux serves its messages on a thread of its own until a window of its
// gives it the host's run loop; from then on its timers run on the host's message thread,
// as in a host with the plug-in's window open. So each case opens the (stub) window of one
// instance and keeps it open to the end: every hold of the plug-in's message thread shows
// in the host's loop. The silent unit's case runs once more without a window, where only
// calls into the plug-in (creating, closing) can hold the host.
// Prints the figures with the targets beside them (no hold over 50 ms, closing within one
// second) and what each case did, for context; the exit code says only whether it could
// measure. Starts simulated units and the plug-in broadcasts: run it only inside the private
// test network (bench/run).
//
//   VellmorinLinkHoldBench [--no-window]

#include "BenchFigures.h"
#include "BuiltPlugins.h"
#include "LinkHoldRun.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace LinkHold;
using BenchFigures::verdict;

constexpr double holdTargetMs = 50.0;
constexpr double closeTargetMs = 1000.0;

const char* yesNo (bool value)
{
    return value ? "yes" : "no";
}

// The master's first re-discovery follows its link; its lists are ready when it ends.
bool waitForTheMastersLists (CaseRun& run)
{
    return run.pumpUntil ([] { return TestEnvironment::linesInThePluginsLog ("Check Device Thread ended") > 0; }, 8000);
}

// Host changes of instance 1's Input L, one every ~100 ms, each timed until the unit has it.
struct ChangeLatencies
{
    int sent = 0, arrived = 0;
    double slowestMs = 0;
};

bool changeReaches (CaseRun& run, const SimulatedUnit& unit, float value, int timeoutMs, ChangeLatencies& latencies)
{
    const auto before = pathsTo (unit, "/knob?2/").size();
    const auto changed = juce::Time::getMillisecondCounterHiRes();
    run.automate (1, 0, value);
    ++latencies.sent;
    if (! run.pumpUntil ([&] { return pathsTo (unit, "/knob?2/").size() > before; }, timeoutMs))
        return false;
    ++latencies.arrived;
    latencies.slowestMs = std::max (latencies.slowestMs, msSince (changed));
    return true;
}

// The slave's stored unit accepts connections and never answers. With closeWhilePending the
// case ends as soon as the slave has sent it a request, so the closing meets the pending wait.
CaseFigures silentStoredUnit (PluginHost& host, int row, bool window, bool closeWhilePending)
{
    CaseRun run (host, row, window);
    auto& a = run.addUnit (0);
    auto& b = run.addUnit (1);
    b.setFault (SimulatedUnit::Fault::silent);
    if (! run.start (a) || ! run.start (b))
        return run.finish ("1", 0, "");
    storeAddress (1, a.identity().address);
    storeAddress (2, b.identity().address);

    auto* first = run.create (false);
    if (first != nullptr)
        run.openWindowOn (*first);
    ChangeLatencies untilLinked;
    for (int attempt = 0; attempt < 6 && ! run.failed(); ++attempt)
        if (changeReaches (run, a, 0.6f + 0.01f * (float) attempt, 1000, untilLinked))
            break;

    const auto slaveCreated = juce::Time::getMillisecondCounterHiRes();
    run.create (true);
    const auto checked = run.pumpUntil ([&] { return ! b.receivedRequests().empty(); }, 5000);
    const auto checkedAfter = msSince (slaveCreated);

    if (closeWhilePending)
        return run.finish (
            window ? "1  close, check pending" : "1  no window, close pending", 0,
            checked ? printed ("closed as B got instance 2's first request (%s), %.0f ms after instance 2 was made",
                               b.receivedRequests().front().path.c_str(), checkedAfter)
                    : std::string ("closed with no request at B within 5 s of instance 2"));

    ChangeLatencies latencies;
    for (int step = 1; msSince (slaveCreated) < 6500.0 && ! run.failed(); ++step)
    {
        changeReaches (run, a, (float) (step % 40 + 10) / 100.0f, 1000, latencies);
        run.pump (100);
    }
    return run.finish (window ? "1  silent stored unit" : "1  no window", 9000,
                       printed ("instance 1 linked A first: %s; its changes at A within 1 s: %d/%d (slowest %.0f ms); "
                                "B: /dinfo %d, /info %d, /knob? %d",
                                yesNo (untilLinked.arrived > 0), latencies.arrived, latencies.sent, latencies.slowestMs,
                                (int) pathsTo (b, "/dinfo").size(), (int) pathsTo (b, "/info").size(),
                                (int) pathsTo (b, "/knob?").size()));
}

// Instance 2's unit is off; the master offers only its own unit, in use.
CaseFigures unitInUse (PluginHost& host, int row, bool window)
{
    CaseRun run (host, row, window);
    auto& a = run.addUnit (0);
    const auto& b = run.addUnit (1);   // switched off
    if (! run.start (a))
        return run.finish ("2", 0, "");
    storeAddress (1, a.identity().address);
    storeAddress (2, b.identity().address);

    if (auto* first = run.create (false))
        run.openWindowOn (*first);
    const auto lists = waitForTheMastersLists (run);
    const auto infoBefore = pathsTo (a, "/info").size();
    run.create (true);
    run.pump (3000);
    run.automate (2, 0, hostValueOf (2));
    run.pump (800);
    return run.finish (
        "2  unit in use, own unit off", 7000,
        printed ("master's lists %s; A: /knob? from instance 2 %d, /info after instance 2 came %d; IP 2 kept B: %s",
                 lists ? "ready" : "NOT ready", knobRequestsFrom (a, 2),
                 (int) (pathsTo (a, "/info").size() - infoBefore), yesNo (storedAddress (2) == b.identity().address)));
}

// Two units with one name; instance 2 has nothing stored and gets the free one.
CaseFigures twoUnitsOneName (PluginHost& host, int row, bool window)
{
    CaseRun run (host, row, window);
    auto& a = run.addUnit (0, "VELMOR 01");
    auto& b = run.addUnit (1, "VELMOR 01");
    if (! run.start (a) || ! run.start (b))
        return run.finish ("3", 0, "");
    storeAddress (1, a.identity().address);

    if (auto* first = run.create (false))
        run.openWindowOn (*first);
    waitForTheMastersLists (run);
    const auto slaveCreated = juce::Time::getMillisecondCounterHiRes();
    run.create (true);
    const auto linked = run.pumpUntil ([&] { return fullUploadFrom (b, 2); }, 5000);
    const auto linkedAfter = msSince (slaveCreated);
    return run.finish ("3  two units, one name", 6000,
                       linked ? printed ("B took instance 2's upload %.0f ms after it was made", linkedAfter)
                              : printed ("B NOT linked (/info %d); A: /knob? from instance 2 %d",
                                         (int) pathsTo (b, "/info").size(), knobRequestsFrom (a, 2)));
}

// Instance 2's stored unit answers at its address but not the discovery.
CaseFigures storedUnitQuietOnDiscovery (PluginHost& host, int row, bool window, bool masterHasAUnit)
{
    CaseRun run (host, row, window);
    auto& a = run.addUnit (0);
    auto& b = run.addUnit (1);
    b.setAnswersDiscovery (false);
    if ((masterHasAUnit && ! run.start (a)) || ! run.start (b))
        return run.finish ("4", 0, "");
    if (masterHasAUnit)
        storeAddress (1, a.identity().address);
    storeAddress (2, b.identity().address);
    storeSerial (2, run.serial (1));

    auto* first = run.create (false);
    run.create (true);
    if (first != nullptr)
        run.openWindowOn (*first);
    const auto linked = run.pumpUntil ([&] { return fullUploadFrom (b, 2); }, 5000);
    return run.finish (
        masterHasAUnit ? "4a stored unit quiet on discovery" : "4b ... and master without unit", 6000,
        linked ? printed ("B linked by instance 2 (upload after %.1f s of the case)", run.elapsedMs() / 1000.0)
               : printed ("B NOT linked (/dinfo %d, /info %d)", (int) pathsTo (b, "/dinfo").size(),
                          (int) pathsTo (b, "/info").size()));
}

// Three instances made in a row; the third one's unit is off.
CaseFigures thirdUnitOff (PluginHost& host, int row, bool window)
{
    CaseRun run (host, row, window);
    auto& a = run.addUnit (0);
    auto& b = run.addUnit (1);
    const auto& c = run.addUnit (2);   // switched off
    if (! run.start (a) || ! run.start (b))
        return run.finish ("5", 0, "");
    storeAddress (1, a.identity().address);
    storeAddress (2, b.identity().address);
    storeAddress (3, c.identity().address);

    auto* first = run.create (true);
    run.create (true);
    run.create (true);
    if (first != nullptr)
        run.openWindowOn (*first);
    run.pumpUntil ([&] { return fullUploadFrom (a, 1) && fullUploadFrom (b, 2); }, 5000);
    run.pump (1500);
    run.automate (3, 0, hostValueOf (3));
    run.pump (500);
    return run.finish (
        "5  third instance's unit off", 7000,
        printed ("uploads A from 1 %s, B from 2 %s; /knob? from instance 3 at A %d, at B %d; IP 3 kept C: %s",
                 yesNo (fullUploadFrom (a, 1)), yesNo (fullUploadFrom (b, 2)), knobRequestsFrom (a, 3),
                 knobRequestsFrom (b, 3), yesNo (storedAddress (3) == c.identity().address)));
}

// The first instance closes ~0.3 s after the project opened; the second takes over.
CaseFigures masterClosedEarly (PluginHost& host, int row, bool window)
{
    CaseRun run (host, row, window);
    auto& a = run.addUnit (0);
    auto& b = run.addUnit (1);
    if (! run.start (a) || ! run.start (b))
        return run.finish ("6", 0, "");
    storeAddress (1, a.identity().address);
    storeAddress (2, b.identity().address);

    run.create (true);
    auto* second = run.create (true);
    if (second != nullptr)
        run.openWindowOn (*second);
    run.pump (300);
    run.close (1);
    const auto knobsAtAWhenClosed = pathsTo (a, "/knob?").size();
    const auto linked = run.pumpUntil ([&] { return fullUploadFrom (b, 2); }, 5000);
    run.automate (2, 0, hostValueOf (2));
    run.pump (500);
    return run.finish (
        "6  master closed at 0.3 s", 6000,
        printed ("'Me is master' %d; B upload from 2 %s; A: /knob? after the close %d; IP 1 A %s, IP 2 B %s",
                 TestEnvironment::linesInThePluginsLog ("Me is master"), yesNo (linked),
                 (int) (pathsTo (a, "/knob?").size() - knobsAtAWhenClosed),
                 yesNo (storedAddress (1) == a.identity().address), yesNo (storedAddress (2) == b.identity().address)));
}

// The linked unit sends no status and refuses connections for three seconds.
CaseFigures unitLostAndBack (PluginHost& host, int row, bool window)
{
    CaseRun run (host, row, window);
    auto& a = run.addUnit (0);
    if (! run.start (a))
        return run.finish ("7", 0, "");
    storeAddress (1, a.identity().address);

    if (auto* first = run.create (true))
        run.openWindowOn (*first);
    run.pumpUntil ([&] { return fullUploadFrom (a, 1); }, 5000);

    a.setStatusInterval (0);
    a.setFault (SimulatedUnit::Fault::refusing);
    run.pump (2000);
    run.automate (1, 0, hostValueOf (1));
    run.pump (1000);

    a.clearReceived();
    const auto back = juce::Time::getMillisecondCounterHiRes();
    a.setFault (SimulatedUnit::Fault::none);
    a.setStatusInterval (statusIntervalMs);
    const auto relinked = run.pumpUntil ([&] { return ! pathsTo (a, "/knob?").empty(); }, 4000);
    const auto relinkedAfter = msSince (back);
    run.pump (300);

    const auto knobs = pathsTo (a, "/knob?");
    const auto upload = std::find_if (knobs.begin(), knobs.end(),
                                      [] (const auto& path) { return pairsOf (path).size() == fullUploadPairs; });
    const auto input = upload != knobs.end() ? valueAt (pairsOf (*upload), inputAddress).value_or (-1.0) : -1.0;
    return run.finish (
        "7  unit lost for 3 s and back", 9000,
        ! relinked
            ? std::string ("NOT linked again within 4 s of its return")
            : printed (
                "first request %.0f ms after it answered (%.40s); full upload %s, Input L %.1f (host value %.1f)",
                relinkedAfter, knobs.front().c_str(), yesNo (upload != knobs.end()), input,
                (double) hostValueOf (1) * unitRange));
}

// A stereo session restored while the unit reports dual mono.
CaseFigures stereoOnDualMono (PluginHost& host, int row, bool window)
{
    CaseRun run (host, row, window);
    auto& a = run.addUnit (0);
    a.setControl (modeAddress, { 12 + 2, 23, 0, 0, 0 });
    if (! run.start (a))
        return run.finish ("8", 0, "");
    storeAddress (1, a.identity().address);

    if (auto* first = run.create (false))
        run.openWindowOn (*first);
    const auto recalled = run.pumpUntil ([&] { return run.stateText (1, "DualMono") == "1"; }, 5000);
    a.clearReceived();
    run.restore (1, sessionOf (1));
    run.pumpUntil ([&] { return fullUploadFrom (a, 1); }, 3000);
    run.pump (500);

    juce::StringArray modes;
    for (const auto& path : pathsTo (a, "/knob?"))
        if (const auto mode = valueAt (pairsOf (path), modeAddress))
            modes.add (juce::String (*mode));
    return run.finish ("8  stereo session, unit in dual mono", 5000,
                       printed ("recall took dual mono %s; Mode sent %s; unit's Mode %d; saved DualMono %s",
                                yesNo (recalled), modes.isEmpty() ? "never" : modes.joinIntoString (", ").toRawUTF8(),
                                a.control (modeAddress).value, run.stateText (1, "DualMono").toRawUTF8()));
}

//==============================================================================
// Columns: the longest gap of all; its 99th percentile; the longest gap with no call into
// the plug-in in it (the plug-in's callbacks alone held the loop); the longest call.
void printHeader()
{
    const auto hold = printed ("<=%.0fms", holdTargetMs);
    std::printf ("%-36s %6s %8s %6s %-7s %9s %-7s  %-20s %7s %s\n", "case", "window", "max gap", "p99", "", "callbacks",
                 "", "longest host call", "close", "");
    std::printf ("%-36s %6s %8s %6s %-7s %9s %-7s  %-20s %7s %s\n", "", "s", "ms", "ms", hold.c_str(), "max ms",
                 hold.c_str(), "ms", "ms", printed ("<=%.0fs", closeTargetMs / 1000.0).c_str());
}

// Where a gap went: one mostly spent waiting for a CPU is the machine's load, not a hold.
std::string breakdown (const Gap& gap, double caseStartedAt)
{
    return printed ("from %.2f s: ran %.0f, waited for a CPU %.0f, blocked or idle %.0f ms",
                    (gap.endedAt - gap.ms - caseStartedAt) / 1000.0, gap.cpuMs, gap.cpuWaitMs,
                    std::max (0.0, gap.ms - gap.cpuMs - gap.cpuWaitMs));
}

bool print (const CaseFigures& f)
{
    if (! f.measured)
    {
        std::printf ("%-36s %s\n", f.name.c_str(), f.note.c_str());
        return false;
    }
    const auto call = printed ("%s %.1f", f.longestCall.c_str(), f.longestCallMs);
    std::printf ("%-36s %6.1f %8.1f %6.1f %-7s %9.1f %-7s  %-20s %7.1f %s\n", f.name.c_str(), f.windowMs / 1000.0,
                 f.longest.ms, f.p99GapMs, verdict (f.longest.ms <= holdTargetMs), f.longestInCallbacks.ms,
                 verdict (f.longestInCallbacks.ms <= holdTargetMs), call.c_str(), f.closeMs,
                 verdict (f.closeMs <= closeTargetMs));
    std::printf ("%-36s   max gap %s\n", "", breakdown (f.longest, f.startedAt).c_str());
    std::printf ("%-36s   callbacks %s\n", "", breakdown (f.longestInCallbacks, f.startedAt).c_str());
    std::printf ("%-36s   %s\n", "", f.note.c_str());
    return true;
}

// The floor: the host's loop with an empty plug-in open, and what creating and closing it cost.
bool printReference()
{
    PluginHost reference (PluginHost::Format::vst3, juce::File (BuiltPlugins::reference));
    if (! reference.scan())
    {
        std::fprintf (stderr, "reference scan failed: %s\n", reference.error().toRawUTF8());
        return false;
    }
    HostLoop loop;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    loop.start();
    loop.noteHostCall();
    const auto creating = juce::Time::getMillisecondCounterHiRes();
    auto instance = reference.createInstance();
    const auto createMs = msSince (creating);
    loop.pump (2000);
    loop.stop();
    const bool created = instance != nullptr;
    const auto closing = juce::Time::getMillisecondCounterHiRes();
    instance.reset();
    const auto closeMs = msSince (closing);

    const auto longest = longestOf (loop.gaps());
    std::printf ("%-36s %6.1f %8.1f %6.1f %-7s %9.1f %-7s  %-20s %7.1f\n", "reference (empty plug-in)", 2.0, longest.ms,
                 p99Of (loop.gaps()), "", longestOf (loop.gaps(), true).ms, "",
                 printed ("create %.1f", createMs).c_str(), closeMs);
    std::printf ("%-36s   max gap %s\n", "", breakdown (longest, started).c_str());
    return created;
}
}   // namespace

int main (int argc, char** argv)
{
    // The plug-in writes settings and logs under HOME; keep them out of the real profile.
    TestEnvironment::redirectHome();
    bool window = true;
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == "--no-window")
            window = false;

    int exitCode = 1;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        PluginHost host (PluginHost::Format::vst3, juce::File (BuiltPlugins::vst3));

        if (! host.scan())
        {
            std::fprintf (stderr, "scan failed: %s\n", host.error().toRawUTF8());
        }
        else
        {
            std::printf ("holds of the host's message thread (gaps between turns of its loop) and closing times,\n"
                         "the plug-in's messages on the host's thread (%s)\n\n",
                         window ? "its window open" : "no window: only calls into the plug-in count");
            printHeader();
            bool all = printReference();
            int row = 0;
            const std::vector<std::function<CaseFigures (int)>> cases {
                [&] (int r) { return silentStoredUnit (host, r, window, false); },
                [&] (int r) { return silentStoredUnit (host, r, window, true); },
                [&] (int r) { return unitInUse (host, r, window); },
                [&] (int r) { return twoUnitsOneName (host, r, window); },
                [&] (int r) { return storedUnitQuietOnDiscovery (host, r, window, true); },
                [&] (int r) { return storedUnitQuietOnDiscovery (host, r, window, false); },
                [&] (int r) { return thirdUnitOff (host, r, window); },
                [&] (int r) { return masterClosedEarly (host, r, window); },
                [&] (int r) { return unitLostAndBack (host, r, window); },
                [&] (int r) { return stereoOnDualMono (host, r, window); },
            };
            for (const auto& run : cases)
            {
                all = print (run (row++)) && all;
                std::fflush (stdout);
            }
            if (window)
            {
                // Without a window the plug-in's loop runs on its own thread: what the host
                // still feels of a silent unit is in the calls into the plug-in.
                all = print (silentStoredUnit (host, row++, false, false)) && all;
                all = print (silentStoredUnit (host, row++, false, true)) && all;
            }
            exitCode = all ? 0 : 1;
        }
    }

    TestEnvironment::home().deleteRecursively();
    return exitCode;
}
