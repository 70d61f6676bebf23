/*
 * Runs the host side of the link hold benchmark. HostLoop pumps the message loop in turns of about
 * 1 ms and records each turn's wall time since the previous turn, along with the message thread's
 * CPU and CPU-wait time from the kernel's schedstat. CaseRun wraps every call into the plug-in in
 * timed(), which flags the current gap as holding a host call and keeps the longest call. finish
 * pumps out the rest of the window, stops the loop and reduces the gaps to the longest and p99
 * figures. A watchdog thread, started in the constructor, stops the units when neither the loop
 * nor the bench has moved for watchdogMs.
 */
#include "LinkHoldRun.h"

#include "BenchFigures.h"
#include "HostedState.h"
#include "MessagePump.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

namespace LinkHold
{
namespace
{
// The copies of JUCE in this process (the host's and each plug-in's) share Xlib's one error
// handler, and as they start and stop they can leave Xlib's default one in place, which ends
// the process on the first harmless error (a window property that a display without a window
// manager lacks). The host ignores them, as JUCE's own handler does.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    // Resolved once per process. RTLD_NOLOAD only finds libX11 if it is already loaded, so a
    // process without X11 gets null here.
    static const auto setHandler = []
    {
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library != nullptr ? reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")) : nullptr;
    }();
    if (setHandler != nullptr)
        setHandler ([] (void*, void*) { return 0; });
}
}   // namespace

double msSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

std::string printed (const char* text, ...)
{
    // vsnprintf truncates anything past 511 characters and always ends the buffer with a
    // terminator.
    char buffer[512];
    va_list arguments;
    va_start (arguments, text);
    std::vsnprintf (buffer, sizeof (buffer), text, arguments);
    va_end (arguments);
    return buffer;
}

int knobRequestsFrom (const SimulatedUnit& unit, int instance)
{
    // Counts only the knob requests whose pairs name this instance as their origin.
    const auto knobs = pathsTo (unit, "/knob?");
    return (int) std::count_if (knobs.begin(), knobs.end(),
                                [=] (const auto& path) { return HostedUnits::originOf (pairsOf (path)) == instance; });
}

//==============================================================================
namespace
{
// The host's message thread's time on a CPU and waiting for one, in milliseconds.
std::pair<double, double> schedulerTimes()
{
    unsigned long long running = 0, waiting = 0;
    // thread-self means the calling thread, so this measures the message thread only when called
    // from it. The first two fields are nanoseconds run and waited; dividing by 1e6 gives
    // milliseconds. If the file can't be read or parsed, both stay 0.
    if (auto* file = std::fopen ("/proc/thread-self/schedstat", "r"))
    {
        if (std::fscanf (file, "%llu %llu", &running, &waiting) != 2)
            running = waiting = 0;
        std::fclose (file);
    }
    return { (double) running / 1.0e6, (double) waiting / 1.0e6 };
}
}   // namespace

Gap longestOf (const std::vector<Gap>& gaps, bool callbacksOnly)
{
    // With an empty list the default Gap (0 ms) is returned. Strict > keeps the earlier of two
    // equal gaps.
    Gap longest;
    for (const auto& gap : gaps)
        if (gap.ms > longest.ms && ! (callbacksOnly && gap.hostCall))
            longest = gap;
    return longest;
}

double p99Of (const std::vector<Gap>& gaps)
{
    std::vector<double> lengths;
    for (const auto& gap : gaps)
        lengths.push_back (gap.ms);
    return BenchFigures::Summary::of (lengths).p99;
}

void HostLoop::start()
{
    // Clearing last makes its endedAt 0, so the first turn only sets the baseline and records no
    // gap.
    recorded.clear();
    last = {};
    running = true;
    turn();
}

void HostLoop::pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    // A do-while gives at least one turn, even for zero or negative milliseconds.
    do
        turn();
    while (juce::Time::getMillisecondCounterHiRes() < end);
}

bool HostLoop::pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        // The condition is only checked between 10 ms pumps, so a success or timeout can come up
        // to about one pump late.
        pump (10);
    }
    return true;
}

// Each gap holds the totals at its end until the next turn turns them into differences.
void HostLoop::turn()
{
    MessagePump::runFor (1);
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto [cpu, cpuWait] = schedulerTimes();
    // Example: turns ending at 100.0 and 101.2 ms give a 1.2 ms gap. Its CPU figures are the
    // schedstat totals now minus those stored by the previous turn.
    if (running && last.endedAt > 0.0)
        recorded.push_back ({ now - last.endedAt, cpu - last.cpuMs, cpuWait - last.cpuWaitMs, now, hostCallPending });
    // Stores running totals rather than differences, and clears the host-call flag so a call
    // counts only against the gap it fell in.
    last = { 0.0, cpu, cpuWait, now, false };
    hostCallPending = false;
    // Atomic because the watchdog thread reads it.
    lastTurn = now;
}

bool PluginWindow::open (juce::AudioPluginInstance& instance)
{
    ignoreXErrors();
    // The editor is owned here and set as non-owned content, so the window never deletes it.
    editor.reset (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    window = std::make_unique<juce::DocumentWindow> ("Vellmorin", juce::Colours::black, 0, true);
    window->setContentNonOwned (editor.get(), true);
    window->setVisible (true);
    return true;
}

// The editor goes before its instance, as a host closes the plug-in's window first.
void PluginWindow::close()
{
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    editor.reset();
}

//==============================================================================
CaseRun::CaseRun (PluginHost& hostToUse, int row, bool withWindow)
    : host (hostToUse),
      firstOctet (10 + 3 * row),
      window (withWindow)
{
    TestEnvironment::clearProductFolder();
    started = juce::Time::getMillisecondCounterHiRes();
    // Starts the watchdog's clock at construction, before the loop has turned.
    benchSeen = started;
    // Started last, once every field the watchdog reads is set.
    watchdog = std::thread ([this] { watch(); });
}

CaseRun::~CaseRun()
{
    // The watchdog is joined first, so it no longer walks the units while they are destroyed.
    stopWatching();
    loop.stop();
    pluginWindow.close();
    instances.clear();
}

std::string CaseRun::address (int unitIndex) const
{
    // Rows are three octets apart. Row 2, unit 1 gives 10 + 6 + 1 = 17, i.e. 192.0.2.17.
    return "192.0.2." + std::to_string (firstOctet + unitIndex);
}

std::string CaseRun::serial (int unitIndex) const
{
    return "VM000000" + std::to_string (firstOctet + unitIndex);
}

SimulatedUnit& CaseRun::addUnit (int unitIndex, const std::string& name)
{
    const auto octet = firstOctet + unitIndex;
    auto identity =
        SimulatedUnit::Identity::at (address (unitIndex), name.empty() ? "VELMOR " + std::to_string (octet) : name);
    identity.serial = serial (unitIndex);
    // Octet 17 sends its status to port 4117.
    identity.statusPort = 4100 + octet;
    // Locked because the watchdog thread iterates units.
    const std::lock_guard<std::mutex> guard (unitsLock);
    units.push_back (std::make_unique<SimulatedUnit> (identity));
    units.back()->setStatusInterval (statusIntervalMs);
    return *units.back();
}

bool CaseRun::start (SimulatedUnit& unit)
{
    if (unit.start())
        return true;
    failure = "a simulated unit did not start: " + unit.lastError();
    return false;
}

juce::AudioPluginInstance* CaseRun::create (bool withSession)
{
    const auto number = (int) instances.size() + 1;
    // The loop starts with the first instance, so its creation is measured.
    if (! loop.isRunning())
        loop.start();
    timed ("create " + std::to_string (number), [&] { instances.push_back (host.createInstance()); });
    // A null instance is still pushed, so later instance numbers stay in step.
    auto* made = instances.back().get();
    if (made == nullptr)
        failure = "no instance: " + host.error().toStdString();
    else if (withSession)
        restore (number, sessionOf (number));
    return made;
}

void CaseRun::openWindowOn (juce::AudioPluginInstance& owner)
{
    // Skipped entirely when the case runs without a window. timed passes open's result through.
    if (window && ! timed ("open window", [&] { return pluginWindow.open (owner); }))
        failure = "the plug-in's window did not open";
}

void CaseRun::restore (int number, const juce::MemoryBlock& chunk)
{
    timed ("restore " + std::to_string (number),
           [&] { HostedState::restore (instance (number), PluginHost::Format::vst3, chunk); });
}

void CaseRun::automate (int number, int parameter, float value)
{
    timed ("set value " + std::to_string (number),
           [&] { instance (number).getParameters()[parameter]->setValue (value); });
}

juce::String CaseRun::stateText (int number, const juce::String& child)
{
    return timed (
        "save state " + std::to_string (number), [&]
        { return HostedState::childText (HostedState::current (instance (number), PluginHost::Format::vst3), child); });
}

void CaseRun::close (int number)
{
    // Resetting leaves a null slot, so later numbers still index correctly.
    timed ("close " + std::to_string (number), [&] { instances[(size_t) number - 1].reset(); });
}

double CaseRun::elapsedMs() const
{
    return msSince (started);
}

CaseFigures CaseRun::finish (const std::string& name, int windowMs, const std::string& note)
{
    CaseFigures figures;
    figures.name = name;
    figures.note = failure.empty() ? note : "could not measure: " + failure;
    if (elapsedMs() < windowMs)
        pump ((int) (windowMs - elapsedMs()));
    pump (1);   // a last turn after whatever held the loop last
    figures.windowMs = elapsedMs();

    // Stopped before the gaps are read, so closing the window and instances adds no gaps.
    loop.stop();
    figures.longest = longestOf (loop.gaps());
    figures.longestInCallbacks = longestOf (loop.gaps(), true);
    figures.p99GapMs = p99Of (loop.gaps());
    figures.startedAt = started;
    timed ("close window", [&] { pluginWindow.close(); });
    figures.longestCall = longestCall;
    figures.longestCallMs = longestCallMs;

    const auto closing = juce::Time::getMillisecondCounterHiRes();
    // Refreshed because the loop no longer turns, so the watchdog times the closing from here.
    benchSeen = closing;
    instances.clear();
    figures.closeMs = msSince (closing);
    // Joined only after the instances close, so a close that blocks on a unit can still be
    // released.
    stopWatching();
    figures.measured = failure.empty();
    if (released)
        figures.note = printed ("HELD %d s: the watchdog stopped the units; ", watchdogMs / 1000) + figures.note;
    return figures;
}

void CaseRun::watch()
{
    // Wakes every 100 ms. wait returns true once stopWatching signals.
    while (! watchEnds.wait (100))
    {
        const auto seen = std::max (loop.lastTurnMs(), benchSeen.load());
        // Releases at most once. Units stopped earlier stay stopped.
        if (released || msSince (seen) < watchdogMs)
            continue;
        released = true;
        const std::lock_guard<std::mutex> guard (unitsLock);
        for (auto& unit : units)
            unit->stop();
    }
}

void CaseRun::stopWatching()
{
    watchEnds.signal();
    // A second call, from finish and then the destructor, skips the join.
    if (watchdog.joinable())
        watchdog.join();
}

void CaseRun::noteCall (const std::string& name, double ms)
{
    if (ms > longestCallMs)
    {
        longestCallMs = ms;
        longestCall = name;
    }
}

juce::AudioPluginInstance& CaseRun::instance (int number) const
{
    // Numbers are 1-based: instance 1 is element 0.
    return *instances[(size_t) number - 1];
}
}   // namespace LinkHold
