/*
 * Drives the editor benchmark's measurements on the message thread: it turns the loop in timed
 * steps, polls until a condition holds, links an instance to the unit by answering its device
 * questions, opens the editor until the stereo view is fully painted, and converts the process and
 * message-thread CPU time into milliseconds per second. HoldClock is shared across every step of
 * one opening, so heldMs is the single worst stall seen. link must succeed before
 * openToStereoPaint means anything, and cpuPerSecond paints through the frame callback its caller
 * passes.
 */
#include "EditorBenchRun.h"

#include "MessagePump.h"
#include "core/GlobalData.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace EditorBench
{
namespace
{
// User plus system CPU seconds, for the whole process with RUSAGE_SELF or the calling thread with
// RUSAGE_THREAD.
double cpuSeconds (int who)
{
    rusage usage {};
    ::getrusage (who, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// The longest the message thread was kept from turning: what a host would feel as a freeze.
struct HoldClock
{
    // A maximum over every step timed, never a sum: three steps of 5, 40 and 12 ms leave 40.
    double longestMs = 0;

    template <typename Step>
    void time (Step&& step)
    {
        const auto start = now();
        step();
        longestMs = std::max (longestMs, now() - start);
    }
};

// The message loop in turns of a millisecond, each timed: a turn lasts as long as the
// longest message it dispatched.
void pumpTimed (int milliseconds, HoldClock& clock)
{
    const auto end = now() + milliseconds;
    // A do-while, so even 0 ms turns the loop once.
    do
        clock.time ([] { MessagePump::runFor (1); });
    while (now() < end);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = now() + timeoutMs;
    // The condition is checked before the deadline, so one that is already true returns true
    // without pumping.
    while (! condition())
    {
        if (now() >= deadline)
            return false;
        pump (10);
    }
    return true;
}

// What the editor's chooser leaves when the user takes the first unit offered: further
// instances on one unit may be asked which unit to use, or whether to share it.
void answerQuestion (GlobalData& data)
{
    // The bitwise | calls both checks every time, where || would skip the second once the first is
    // true.
    if (! (data.CheckShowChooseDeviceAlert() | data.CheckShowDevicesOccupiedAlert()))
        return;
    // Takes whatever GetBroadcastIp (1) returns as the chosen unit.
    data.SetDeviceIp (data.GetBroadcastIp (1));
    data.SetDeviceChosen (true);
    if (data.GetIsMaster())
        data.SetDeviceFound();
    data.SetWaitingForDeviceChoice (false);
}
}   // namespace

double residentMegabytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return fields.size() > 1 ? fields[1].getDoubleValue() * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0) : 0.0;
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void pump (int milliseconds)
{
    MessagePump::runFor (juce::jmax (1, milliseconds));
}

void render (VellmorinEditor& editor)
{
    editor.createComponentSnapshot (editor.getLocalBounds());
}

bool link (VellmorinProcessor& processor)
{
    auto& data = *processor.GetGlobalData();
    return pumpUntil (
        [&]
        {
            answerQuestion (data);
            // Linked only once the device is found and the finder has stopped running; finding it
            // alone is not enough.
            return data.GetDeviceFound() && ! data.GetDeviceFinderRunning();
        },
        linkTimeoutMs);
}

Opening openToStereoPaint (VellmorinProcessor& processor, std::unique_ptr<VellmorinEditor>& editor)
{
    Opening opening;
    HoldClock clock;
    const auto start = now();
    clock.time ([&] { editor.reset (dynamic_cast<VellmorinEditor*> (processor.createEditorIfNeeded())); });
    opening.heldMs = clock.longestMs;
    if (editor == nullptr)
        return opening;
    editor->setVisible (true);

    for (;;)
    {
        // The state is read before the paint, so the paint that ends the wait is one made after
        // the view was already stereo with its pictures in.
        const bool complete = editor->GetViewMode() == ViewStereo && ! editor->ImagesLoading();
        clock.time ([&] { render (*editor); });
        opening.heldMs = clock.longestMs;
        if (complete)
        {
            opening.toPanelMs = now() - start;
            return opening;
        }
        // On timeout toPanelMs stays -1 and the editor is left open for the caller to close.
        if (now() - start > viewTimeoutMs)
            return opening;
        pumpTimed (screenFrameMs, clock);
    }
}

void paintFrames (VellmorinEditor& editor, int frames)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        pump (editorFrameMs);
        render (editor);
    }
}

void closeEditor (std::unique_ptr<VellmorinEditor>& editor)
{
    editor.reset();
    pump (20);
}

void moveMeters (SimulatedUnit& unit)
{
    // The sine of 5 rad per second repeats every 2π/5 ≈ 1.26 s. With swing between -1 and 1, the
    // first value runs from -14000 to 0 and the second from 0 to -14000, in opposite phase.
    const auto swing = (float) std::sin (now() / 1000.0 * 5.0);
    unit.setComp (-7000.0f + 7000.0f * swing, -7000.0f - 7000.0f * swing);
}

Cpu cpuPerSecond (int seconds, const std::function<void()>& frame)
{
    const auto processBefore = cpuSeconds (RUSAGE_SELF);
    const auto threadBefore = cpuSeconds (RUSAGE_THREAD);
    const auto start = now();
    const auto end = start + seconds * 1000.0;
    for (auto next = start; now() < end;)
    {
        frame();
        // next advances on a fixed schedule rather than from now(), so a slow frame shortens the
        // following wait instead of shifting every later frame.
        next += editorFrameMs;
        // If the frame overran, this is zero or negative; pump clamps it to 1 ms.
        pump ((int) (juce::jmin (next, end) - now()));
    }
    const auto elapsedSeconds = (now() - start) / 1000.0;
    // CPU seconds × 1000 / elapsed seconds: 0.12 s of CPU over 4 s gives 30 ms per second, 3 % of
    // one core.
    return { (cpuSeconds (RUSAGE_SELF) - processBefore) * 1000.0 / elapsedSeconds,
             (cpuSeconds (RUSAGE_THREAD) - threadBefore) * 1000.0 / elapsedSeconds };
}
}   // namespace EditorBench
