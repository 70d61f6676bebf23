#pragma once

#include "HostedUnits.h"
#include "PluginHost.h"
#include "sim/SimulatedUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// The host side of the link hold benchmark: the host's message loop, whose turns show how
// long it was held, the plug-in's window that hands the plug-in the host's run loop, and one
// case's units, instances and figures. Message thread only, unless said otherwise.
namespace LinkHold
{
// The settings files, the requests a unit received and the marked sessions, as the
// tests read and arrange them.
using HostedUnits::fullUploadPairs;
using HostedUnits::inputAddress;
using HostedUnits::unitRange;
using HostedUnits::fullUploadFrom;
using HostedUnits::hostValueOf;
using HostedUnits::pairsOf;
using HostedUnits::pathsTo;
using HostedUnits::sessionOf;
using HostedUnits::storeAddress;
using HostedUnits::storedAddress;
using HostedUnits::storeSerial;
using HostedUnits::valueAt;

constexpr int modeAddress = 10;
constexpr int statusIntervalMs = 30;
constexpr int watchdogMs = 10000;

double msSince (double start);
std::string printed (const char* text, ...);

// The "/knob?" requests that carry instance n's Input L.
int knobRequestsFrom (const SimulatedUnit& unit, int instance);

// The time between two turns of the host's message loop, and what the host's message
// thread did meanwhile by the kernel's account: ran, waited for a CPU (a busy machine, not
// a hold), or neither (blocked: on the network, a lock or a sleep; idle turns sleep 1 ms).
struct Gap
{
    double ms = 0, cpuMs = 0, cpuWaitMs = 0;
    double endedAt = 0;      // millisecond counter
    bool hostCall = false;   // a call into the plug-in was made in it
};

// The longest of all gaps, or of those without a call into the plug-in: the plug-in's own
// callbacks held the loop then.
Gap longestOf (const std::vector<Gap>& gaps, bool callbacksOnly = false);
double p99Of (const std::vector<Gap>& gaps);

// The host's message loop, run in turns of about a millisecond; the time from the end of
// one turn to the end of the next is how long the loop was held, by a plug-in's callback
// or by a call into the plug-in made between two turns.
class HostLoop
{
public:
    void start();
    void stop() { running = false; }
    bool isRunning() const { return running; }
    void noteHostCall() { hostCallPending = true; }
    void pump (int milliseconds);
    // Checks the condition every 10 ms or so; true when it held before the time was up.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs);

    const std::vector<Gap>& gaps() const { return recorded; }
    double lastTurnMs() const { return lastTurn; }   // any thread

private:
    void turn();

    std::vector<Gap> recorded;
    Gap last;
    bool running = false, hostCallPending = false;
    std::atomic<double> lastTurn { 0.0 };
};

// The plug-in's window in a window of the host's: its view gets the host's run loop.
class PluginWindow
{
public:
    bool open (juce::AudioPluginInstance& instance);
    void close();

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

struct CaseFigures
{
    std::string name, note;
    double windowMs = 0, p99GapMs = -1, closeMs = -1;
    Gap longest, longestInCallbacks;
    double startedAt = 0;   // millisecond counter
    std::string longestCall;
    double longestCallMs = 0;
    bool measured = false;
};

// One case: its own units on addresses of its own (so no connection left over from an
// earlier case meets it), a fresh settings folder, the host's loop watched from the first
// instance on, and every call into the plug-in timed. Instances are numbered from 1 in
// the order they were made.
class CaseRun
{
public:
    CaseRun (PluginHost& host, int row, bool withWindow);
    ~CaseRun();

    std::string address (int unitIndex) const;
    std::string serial (int unitIndex) const;

    // Not started; each unit sends its status to a port of its own, since the instances
    // share one address.
    SimulatedUnit& addUnit (int unitIndex, const std::string& name = {});
    bool start (SimulatedUnit& unit);

    // The next instance, its session restored right after when asked, as a host opening
    // a project does; null when it could not be made.
    juce::AudioPluginInstance* create (bool withSession);

    // Opens the window of an instance that stays open to the end of the case (unless the
    // case runs without a window).
    void openWindowOn (juce::AudioPluginInstance& instance);

    void restore (int number, const juce::MemoryBlock& chunk);
    void automate (int number, int parameter, float value);
    juce::String stateText (int number, const juce::String& child);
    void close (int number);

    void pump (int milliseconds) { loop.pump (milliseconds); }
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        return loop.pumpUntil (condition, timeoutMs);
    }

    double elapsedMs() const;
    bool failed() const { return ! failure.empty(); }

    // Runs the loop to the end of the window, then closes the window and, timed, every
    // instance still open, in the order they were made.
    CaseFigures finish (const std::string& name, int windowMs, const std::string& note);

private:
    template <typename Call>
    auto timed (const std::string& name, Call&& call)
    {
        const auto before = juce::Time::getMillisecondCounterHiRes();
        loop.noteHostCall();
        if constexpr (std::is_void_v<decltype (call())>)
        {
            call();
            noteCall (name, msSince (before));
        }
        else
        {
            auto value = call();
            noteCall (name, msSince (before));
            return value;
        }
    }

    void noteCall (const std::string& name, double ms);
    juce::AudioPluginInstance& instance (int number) const;
    void watch();
    void stopWatching();

    PluginHost& host;
    const int firstOctet;
    const bool window;
    double started = 0;
    HostLoop loop;
    PluginWindow pluginWindow;
    std::mutex unitsLock;
    std::vector<std::unique_ptr<SimulatedUnit>> units;   // outlive the instances
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::string longestCall, failure;
    double longestCallMs = 0;

    // A hold that would never end by itself (a request to a silent unit on every tick of
    // the plug-in's timer, all dispatched in one go) would stop the benchmark: when the
    // host's message thread has not come back for watchdogMs, the case's units stop, so
    // every wait on them ends, and the case reports a hold of at least that long.
    std::atomic<double> benchSeen { 0.0 };
    std::atomic<bool> released { false };
    juce::WaitableEvent watchEnds;
    std::thread watchdog;
};
}   // namespace LinkHold
