// The plug-in window in this program beside one simulated unit, printed beside the targets:
// - the time from createEditor to the first complete paint of the stereo view (the view is
//   stereo and the pictures are in), the editor painted every 10 ms as a screen would; the
//   first opening in the process apart, since it alone decodes the pictures. Beside it the
//   longest the message thread was held meanwhile (createEditor, one message, one paint): a
//   host answers nothing while it is held.
// - what the pictures decoded for the first window add to the resident memory, and the
//   decoded pixels its pictures hold.
// - the CPU time per second of one instance while the unit streams its status every 30 ms
//   and its meters swing: window closed, open but never painted, open and painted at 30
//   frames per second, and open on the virtual display.
// - the resident memory that the windows of a second to a sixteenth instance add, and what
//   the knob frames resampled for them hold (shared by every window of one size).
// - the preset page left open on the virtual display with a preset root of 1,000 presets and
//   100 folders: the CPU time per second beside the panel's, in a host's window around the
//   editor, and how often the display paints the window while nobody touches it.
// Off the desktop nothing paints by itself, so the 30 fps figure paints the whole window into
// an image (createComponentSnapshot) every frame, where a screen repaints only what changed;
// the virtual display's figures are JUCE's own repaints of what changed.
// The whole run is at the default GUI size; a second run of this program in a process of its
// own then measures the openings and the pictures' memory at the largest GUI size, and a
// third, in a process of its own too, the preset page (its library would weigh on the other
// figures).
// Starts a simulated unit and broadcasts: run it only inside the private test network
// (bench/run).
//
//   VellmorinEditorBench [--openings N] [--cpu-seconds N]
//   VellmorinEditorBench --largest-size-only   (the second run: openings and memory alone)
//   VellmorinEditorBench --preset-page-only    (the third run: the preset page alone)

#include "BenchFigures.h"
#include "PresetLibrary.h"
#include "TestEnvironment.h"
#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "editor/VellmorinEditor.h"
#include "editor/WindowPictureCache.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/PresetFiles.h"
#include "presets/PresetMain.h"
#include "presets/TableDemoComponent.h"
#include "sim/SimulatedUnit.h"
#include "ui/ScaledPictures.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int instanceCount = 16;
constexpr int linkTimeoutMs = 30000;
constexpr int viewTimeoutMs = 20000;
constexpr int screenFrameMs = 10;    // how often a screen would paint while the window opens
constexpr int editorFrameMs = 33;    // 30 frames per second
constexpr int statusIntervalMs = 30;

constexpr double cpuTargetPercent = 3.0;      // of one core
constexpr double memoryTargetMb = 5.0;        // per further window
constexpr double heldTargetMs = 50.0;         // the message thread held at the first opening
constexpr double firstPanelTargetMs = 600.0;  // createEditor to the first complete panel
constexpr double picturesTargetMb = 40.0;     // the first window's pictures at the default size
constexpr float defaultGuiSize = 0.1f;
constexpr int framesAfterOpening = 10;

double cpuSeconds (int who)
{
    rusage usage {};
    ::getrusage (who, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double residentMegabytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return fields.size() > 1 ? fields[1].getDoubleValue() * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0) : 0.0;
}

double now() { return juce::Time::getMillisecondCounterHiRes(); }

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, milliseconds));
}

// The longest the message thread was kept from turning: what a host would feel as a freeze.
struct HoldClock
{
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
    do
        clock.time ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); });
    while (now() < end);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = now() + timeoutMs;
    while (! condition())
    {
        if (now() >= deadline)
            return false;
        pump (10);
    }
    return true;
}

// Painting applies what a view shows, so the bench paints as the screen would.
void render (VellmorinEditor& editor)
{
    editor.createComponentSnapshot (editor.getLocalBounds());
}

// What the editor's chooser leaves when the user takes the first unit offered: further
// instances on one unit may be asked which unit to use, or whether to share it.
void answerQuestion (GlobalData& data)
{
    if (! (data.CheckShowChooseDeviceAlert() | data.CheckShowDevicesOccupiedAlert()))
        return;
    data.SetDeviceIp (data.GetBroadcastIp (1));
    data.SetDeviceChosen (true);
    if (data.GetIsMaster())
        data.SetDeviceFound();
    data.SetWaitingForDeviceChoice (false);
}

bool link (VellmorinProcessor& processor)
{
    auto& data = *processor.GetGlobalData();
    return pumpUntil ([&]
    {
        answerQuestion (data);
        return data.GetDeviceFound() && ! data.GetDeviceFinderRunning();
    }, linkTimeoutMs);
}

struct Opening
{
    double toPanelMs = -1;   // -1: the stereo view did not come within viewTimeoutMs
    double heldMs = 0;       // the longest createEditor, message or paint on the way
};

// From createEditor to the paint that shows the stereo view with its pictures. The editor
// stays open.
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
        const bool complete = editor->GetViewMode() == VellmorinEditor::ViewStereo && ! editor->ImagesLoading();
        clock.time ([&] { render (*editor); });
        opening.heldMs = clock.longestMs;
        if (complete)
        {
            opening.toPanelMs = now() - start;
            return opening;
        }
        if (now() - start > viewTimeoutMs)
            return opening;
        pumpTimed (screenFrameMs, clock);
    }
}

// A few frames of the live display after the opening, as a screen would paint them.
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

// The decoded pixels the process holds for its windows: the sets prepared for their size and
// the copies resampled as they paint.
double picturesHeldMegabytes()
{
    return (double) (WindowPictureCache::heldBytes() + ScaledPictures::heldBytes()) / (1024.0 * 1024.0);
}

//==============================================================================
struct OpeningFigures
{
    Opening first;
    double firstWindowMb = 0;   // what the first window added to the resident memory, pictures in
    double picturesHeldMb = 0;  // the pixels of the pictures held for it, at its GUI size
    std::vector<double> later, laterHeld;
    bool failed = false;
};

// linkedMb: the resident memory before the first window opened.
OpeningFigures measureOpenings (VellmorinProcessor& processor, int openings, double linkedMb)
{
    OpeningFigures figures;
    std::unique_ptr<VellmorinEditor> editor;
    figures.first = openToStereoPaint (processor, editor);
    figures.failed = figures.first.toPanelMs < 0;
    if (! figures.failed)
        paintFrames (*editor, framesAfterOpening);
    figures.firstWindowMb = residentMegabytes() - linkedMb;
    figures.picturesHeldMb = picturesHeldMegabytes();
    closeEditor (editor);

    for (int i = 0; i < openings && ! figures.failed; ++i)
    {
        const auto opening = openToStereoPaint (processor, editor);
        figures.failed = opening.toPanelMs < 0;
        if (! figures.failed)
        {
            figures.later.push_back (opening.toPanelMs);
            figures.laterHeld.push_back (opening.heldMs);
        }
        closeEditor (editor);
        pump (100);   // a user does not reopen at once
    }
    return figures;
}

void printOpenings (const OpeningFigures& figures, int openings, float guiSize)
{
    const auto later = BenchFigures::Summary::of (figures.later);
    const auto laterHeld = BenchFigures::Summary::of (figures.laterHeld);
    const auto target = [] (double value, double goal, const char* unit)
    {
        std::printf ("   target <= %.0f %s: %s\n", goal, unit, BenchFigures::verdict (value >= 0 && value <= goal));
    };
    std::printf ("1. Opening the window at GUI size %.1f: createEditor to the first complete paint of the stereo view\n"
                 "   (unit linked, painted every %d ms), and the longest the message thread was held on the way\n",
                 (double) guiSize, screenFrameMs);
    std::printf ("   %-60s %9.1f ms", "first opening: the message thread held at most", figures.first.heldMs);
    target (figures.first.heldMs, heldTargetMs, "ms");
    std::printf ("   %-60s %9.1f ms", "first opening: createEditor to the first complete panel", figures.first.toPanelMs);
    target (figures.first.toPanelMs, firstPanelTargetMs, "ms");
    std::printf ("   %-60s %9.1f ms\n", ("later openings, median of " + std::to_string (figures.later.size())).c_str(), later.median);
    std::printf ("   %-60s %9.1f ms\n", "later openings, worst", later.max);
    std::printf ("   %-60s %9.1f ms\n", "later openings: the message thread held at most", laterHeld.max);
    if (figures.failed)
        std::printf ("   an opening did not reach the stereo view within %d ms (%d of %d done)\n", viewTimeoutMs,
                     (int) figures.later.size(), openings);

    std::printf ("   %-60s %9.1f MB", "the first window's pictures: resident memory it added", figures.firstWindowMb);
    if (guiSize == defaultGuiSize)
        target (figures.firstWindowMb, picturesTargetMb, "MB");
    else
        std::printf ("\n");
    std::printf ("   %-60s %9.1f MB\n", "   of which decoded pixels the window's pictures hold", figures.picturesHeldMb);
}

//==============================================================================
// CPU milliseconds per second: of the whole process (the unit's and the instance's threads
// too), and of the message thread alone, where the window's timer and paint run.
struct Cpu
{
    double process = -1, messageThread = -1;
};

struct CpuFigures
{
    Cpu closed, openUnpainted, openPainted, onDisplay;
    double paintMsPerFrame = 0;
    bool shownOnDisplay = false;
    juce::Rectangle<int> screen;   // the virtual display's
};

// Music moves the needles: the unit's gain reduction swings between 0 and -14 dB every
// 1.3 s, so the live display has something to show in every phase.
void moveMeters (SimulatedUnit& unit)
{
    const auto swing = (float) std::sin (now() / 1000.0 * 5.0);
    unit.setComp (-7000.0f + 7000.0f * swing, -7000.0f - 7000.0f * swing);
}

// The CPU time while the message loop runs, with a frame every editorFrameMs.
Cpu cpuPerSecond (int seconds, const std::function<void()>& frame)
{
    const auto processBefore = cpuSeconds (RUSAGE_SELF);
    const auto threadBefore = cpuSeconds (RUSAGE_THREAD);
    const auto start = now();
    const auto end = start + seconds * 1000.0;
    for (auto next = start; now() < end;)
    {
        frame();
        next += editorFrameMs;
        pump ((int) (juce::jmin (next, end) - now()));
    }
    const auto elapsedSeconds = (now() - start) / 1000.0;
    return { (cpuSeconds (RUSAGE_SELF) - processBefore) * 1000.0 / elapsedSeconds,
             (cpuSeconds (RUSAGE_THREAD) - threadBefore) * 1000.0 / elapsedSeconds };
}

// The same instance with its window closed, open but never painted (its timer and the live
// display alone), open and painted whole every frame, and open on the virtual display where
// JUCE repaints only what changed (drawing it into the X server is the server's time, not
// counted here).
CpuFigures measureCpu (VellmorinProcessor& processor, std::unique_ptr<VellmorinEditor>& editor, SimulatedUnit& unit, int seconds)
{
    CpuFigures figures;
    const auto meters = [&] { moveMeters (unit); };
    pump (500);
    figures.closed = cpuPerSecond (seconds, meters);

    if (openToStereoPaint (processor, editor).toPanelMs < 0)
        return figures;
    pump (500);   // past the first frames of the live display
    figures.openUnpainted = cpuPerSecond (seconds, meters);

    double paintMs = 0;
    int frames = 0;
    figures.openPainted = cpuPerSecond (seconds, [&]
    {
        moveMeters (unit);
        const auto start = now();
        render (*editor);
        paintMs += now() - start;
        ++frames;
    });
    figures.paintMsPerFrame = frames > 0 ? paintMs / frames : 0.0;

    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (500);
    figures.shownOnDisplay = editor->isShowing() && editor->getPeer() != nullptr;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        figures.screen = display->totalArea;
    if (figures.shownOnDisplay)
        figures.onDisplay = cpuPerSecond (seconds, meters);
    editor->removeFromDesktop();
    return figures;
}

void printCpu (const CpuFigures& figures, int seconds, const VellmorinEditor& editor)
{
    const auto line = [] (const std::string& what, Cpu cpu)
    {
        std::printf ("   %-64s %9.2f %9.2f\n", what.c_str(), cpu.process, cpu.messageThread);
    };
    std::printf ("\n2. CPU time of one instance, unit status every %d ms, %d s each      ms per second: process   message thread\n",
                 statusIntervalMs, seconds);
    line ("window closed", figures.closed);
    line ("window open in the stereo view, never painted", figures.openUnpainted);
    line ("window open, the whole " + std::to_string (editor.getWidth()) + " x " + std::to_string (editor.getHeight())
              + " window painted every " + std::to_string (editorFrameMs) + " ms",
          figures.openPainted);
    std::printf ("   %-64s %9.2f\n", "   of which painting, ms per frame", figures.paintMsPerFrame);
    const auto screen = std::to_string (figures.screen.getWidth()) + " x " + std::to_string (figures.screen.getHeight());
    line (figures.shownOnDisplay ? "window open on the " + screen + " virtual display, JUCE's repaints"
                                 : "window open on the virtual display (NOT SHOWN: no figure)",
          figures.onDisplay);
    // Off-screen parts are never drawn, so a small screen hides the meters' cost.
    if (! figures.screen.contains (editor.getLocalBounds()))
        std::printf ("   (the virtual screen cuts the window: the figure is too low; run xvfb with a larger screen)\n");

    // The difference to the closed window, in percent of one core.
    const auto share = [&] (const char* what, Cpu open)
    {
        const auto process = (open.process - figures.closed.process) / 10.0;
        const auto thread = (open.messageThread - figures.closed.messageThread) / 10.0;
        const bool measured = open.process >= 0 && figures.closed.process >= 0;
        std::printf ("   the open window's share, %-30s %6.2f %% (message thread %5.2f %%)   target <= %.0f %%: %s\n", what,
                     process, thread, cpuTargetPercent, BenchFigures::verdict (measured && process <= cpuTargetPercent));
    };
    share ("painted whole every 33 ms:", figures.openPainted);
    share ("on the virtual display:", figures.onDisplay);
}

//==============================================================================
struct MemoryFigures
{
    double oneWithWindow = 0;
    std::vector<double> instanceMb, windowMb;   // what each further instance, then its window, added
    bool failed = false;
};

// Instances 2 to 16 beside the first (whose window is open): each linked, then its window
// opened and painted up to the stereo view.
MemoryFigures measureMemory (std::vector<std::unique_ptr<VellmorinProcessor>>& instances,
                             std::vector<std::unique_ptr<VellmorinEditor>>& editors)
{
    MemoryFigures figures;
    figures.oneWithWindow = residentMegabytes();
    while ((int) instances.size() < instanceCount && ! figures.failed)
    {
        const auto before = residentMegabytes();
        instances.push_back (std::make_unique<VellmorinProcessor>());
        figures.failed = ! link (*instances.back());
        pump (300);
        const auto linked = residentMegabytes();

        editors.emplace_back();
        figures.failed = figures.failed || openToStereoPaint (*instances.back(), editors.back()).toPanelMs < 0;
        if (editors.back() != nullptr)
            paintFrames (*editors.back(), framesAfterOpening);
        figures.instanceMb.push_back (linked - before);
        figures.windowMb.push_back (residentMegabytes() - linked);
    }
    return figures;
}

// startMb: before the first instance; linkedMb: the first instance linked, no window yet.
void printMemory (const MemoryFigures& figures, double startMb, double linkedMb)
{
    std::printf ("\n3. Resident memory, one unit, every instance linked and its window open          MB\n");
    std::printf ("   %-60s %9.1f\n", "this program, the unit and one instance with its window", figures.oneWithWindow);
    std::printf ("   %-60s %9.1f\n", "   of which the first instance", linkedMb - startMb);
    std::printf ("   %-60s %9.1f\n", "   of which its window (the pictures decoded for the process)", figures.oneWithWindow - linkedMb);
    if (figures.failed || figures.windowMb.empty())
    {
        std::printf ("   instance %d did not link or reach the stereo view\n", (int) figures.windowMb.size() + 1);
        return;
    }

    const auto report = [&] (const char* what, double mb)
    {
        std::printf ("   %-60s %9.2f   target <= %.0f MB: %s\n", what, mb, memoryTargetMb, BenchFigures::verdict (mb <= memoryTargetMb));
    };
    report ("window of the 2nd instance", figures.windowMb.front());
    report (("window of the " + std::to_string (instanceCount) + "th instance").c_str(), figures.windowMb.back());
    const auto windows = BenchFigures::Summary::of (figures.windowMb);
    report ("a further window, mean of instances 2 to 16", windows.mean);
    report ("a further window, largest", windows.max);
    const auto instancesOnly = BenchFigures::Summary::of (figures.instanceMb);
    std::printf ("   %-60s %9.2f\n", "a further instance without its window, mean", instancesOnly.mean);
    std::printf ("   %-60s %9.1f\n", ("all " + std::to_string (instanceCount) + " instances with their windows").c_str(),
                 residentMegabytes());
    std::printf ("   %-60s %9.2f   (at most %.0f)\n", "   of which knob frames resampled for the windows' size",
                 (double) ScaledPictures::frameBytes() / (1024.0 * 1024.0),
                 (double) ScaledPictures::frameBudgetBytes / (1024.0 * 1024.0));
}

//==============================================================================
// A host's borderless window around the editor on the virtual display, counting the paints
// the display asks of it: every paint of the window ends in its paintOverChildren, whatever
// part of it changed.
class CountingHostWindow : public juce::Component
{
public:
    explicit CountingHostWindow (VellmorinEditor& editorToShow) : editor (editorToShow)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        setVisible (true);
        addToDesktop (0);
    }

    ~CountingHostWindow() override
    {
        removeFromDesktop();
        removeChildComponent (&editor);   // the host owns the editor, not its window
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void paintOverChildren (juce::Graphics&) override { ++paints; }
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (child->getWidth(), child->getHeight());
    }

    bool shown() const { return isShowing() && getPeer() != nullptr; }

    int paints = 0;

private:
    VellmorinEditor& editor;
};

struct PageFigures
{
    Cpu closed, panel, page;
    double panelPaintsPerSecond = -1, pagePaintsPerSecond = -1;
    int firstSecondPaints = -1;   // the page's paints in its first second: the switch, its background
    int rowsListed = 0;           // the page's root column
    bool shown = false, reachedPage = false;
};

// The CPU time per second with a frame every editorFrameMs, and the window's paints per second
// over the same time.
Cpu cpuAndPaints (int seconds, const std::function<void()>& frame, CountingHostWindow& window, double& paintsPerSecond)
{
    window.paints = 0;
    const auto start = now();
    const auto cpu = cpuPerSecond (seconds, frame);
    paintsPerSecond = window.paints * 1000.0 / (now() - start);
    return cpu;
}

// One linked instance, its preset root holding the library: window closed, then open on the
// virtual display on the panel, then on the preset page that the Presets button opens, left
// alone. The page's first second (the switch, and its background picture arriving) is not
// counted.
PageFigures measurePresetPage (VellmorinProcessor& processor, std::unique_ptr<VellmorinEditor>& editor, SimulatedUnit& unit,
                               int seconds)
{
    PageFigures figures;
    const auto meters = [&] { moveMeters (unit); };
    pump (500);
    figures.closed = cpuPerSecond (seconds, meters);

    if (openToStereoPaint (processor, editor).toPanelMs < 0)
        return figures;
    auto window = std::make_unique<CountingHostWindow> (*editor);
    pump (500);
    figures.shown = window->shown();
    if (! figures.shown)
        return figures;
    figures.panel = cpuAndPaints (seconds, meters, *window, figures.panelPaintsPerSecond);

    editor->GetPresetsButton().triggerClick();
    window->paints = 0;
    pump (1000);
    figures.firstSecondPaints = window->paints;
    figures.reachedPage = editor->GetViewMode() == VellmorinEditor::ViewPresets;
    if (auto* column = editor->GetPresetPage().GetColumn (0))
        figures.rowsListed = column->GetNames().size();
    if (figures.reachedPage)
        figures.page = cpuAndPaints (seconds, meters, *window, figures.pagePaintsPerSecond);

    window.reset();
    closeEditor (editor);
    return figures;
}

void printPresetPage (const PageFigures& figures, int seconds)
{
    std::printf ("4. The preset page on the virtual display, a preset root of %d presets and %d folders (%d rows listed),\n"
                 "   unit status every %d ms, %d s each, in a process of its own   ms per second: process   message thread   paints/s\n",
                 PresetLibrary::presetCount, PresetLibrary::folderCount, figures.rowsListed, statusIntervalMs, seconds);
    if (! figures.shown || ! figures.reachedPage)
    {
        std::printf ("   the window did not show on the display or did not reach the preset page: no figures\n");
        return;
    }
    const auto line = [] (const char* what, Cpu cpu, double paints)
    {
        std::printf ("   %-64s %9.2f %9.2f", what, cpu.process, cpu.messageThread);
        if (paints >= 0)
            std::printf (" %12.1f", paints);
        std::printf ("\n");
    };
    line ("window closed", figures.closed, -1);
    line ("window open on the panel (stereo view)", figures.panel, figures.panelPaintsPerSecond);
    line ("window open on the preset page, left alone", figures.page, figures.pagePaintsPerSecond);

    // The difference to the closed window, in percent of one core.
    const auto share = [&] (Cpu open) { return (open.process - figures.closed.process) / 10.0; };
    const auto threadShare = [&] (Cpu open) { return (open.messageThread - figures.closed.messageThread) / 10.0; };
    std::printf ("   the open window's share, %-30s %6.2f %% (message thread %5.2f %%)\n", "on the panel:", share (figures.panel),
                 threadShare (figures.panel));
    const bool pageMet = share (figures.page) <= cpuTargetPercent;
    const bool noMoreThanPanel = share (figures.page) <= share (figures.panel);
    std::printf ("   the open window's share, %-30s %6.2f %% (message thread %5.2f %%)   target <= %.0f %%: %s,"
                 " no more than the panel: %s\n",
                 "on the preset page:", share (figures.page), threadShare (figures.page), cpuTargetPercent,
                 BenchFigures::verdict (pageMet), BenchFigures::verdict (noMoreThanPanel));
    std::printf ("   %-64s %9d\n", "paints of the page in its first second (the switch, its background)", figures.firstSecondPaints);
    std::printf ("   %-64s %9.1f   target 0: %s\n", "paints per second of the page left alone, after its first second",
                 figures.pagePaintsPerSecond, BenchFigures::verdict (figures.pagePaintsPerSecond == 0.0));
}
} // namespace

// Xlib last: its macros (None, Bool, Status...) would clash with the code above.
#include <X11/Xlib.h>

// The virtual display has no window manager, so the atoms that JUCE's windows name
// unconditionally (WM_PROTOCOLS and its protocols) do not exist and X rejects the window. A
// window manager would have created them; so does this, before JUCE reads them.
static void createWindowManagerAtoms()
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
            XInternAtom (display, name, False);
        XCloseDisplay (display);
    }
}

// The three measurements on one unit at the default GUI size, or the openings alone at the
// largest; 0 when every one was made.
static int measureAll (SimulatedUnit& unit, int openings, int cpuSeconds, bool largestSizeOnly)
{
    const auto startMb = residentMegabytes();
    const auto guiSize = largestSizeOnly ? VellmorinEditor::largestGuiSize : defaultGuiSize;
    std::vector<std::unique_ptr<VellmorinProcessor>> instances;
    std::vector<std::unique_ptr<VellmorinEditor>> editors;
    instances.push_back (std::make_unique<VellmorinProcessor>());
    instances.front()->GetGlobalData()->SetSize (guiSize);   // stored: later instances read it
    editors.emplace_back();
    int exitCode = 1;

    if (! link (*instances.front()))
    {
        std::printf ("the first instance did not link the unit within %d ms\n", linkTimeoutMs);
    }
    else
    {
        pump (300);
        const auto linkedMb = residentMegabytes();
        const auto opening = measureOpenings (*instances.front(), openings, linkedMb);
        printOpenings (opening, openings, guiSize);
        exitCode = opening.failed ? 1 : 0;

        if (! largestSizeOnly)
        {
            const auto cpu = measureCpu (*instances.front(), editors.front(), unit, cpuSeconds);
            if (editors.front() != nullptr)
                printCpu (cpu, cpuSeconds, *editors.front());

            const auto memory = measureMemory (instances, editors);
            printMemory (memory, startMb, linkedMb);
            exitCode = opening.failed || cpu.openPainted.process < 0 || memory.failed ? 1 : 0;
        }
    }

    editors.clear();
    pump (50);
    instances.clear();
    pump (100);
    return exitCode;
}

// The preset page with the library in the instance's preset root, at the default GUI size;
// 0 when its figures were made.
static int measurePresetPageRun (SimulatedUnit& unit, int cpuSeconds)
{
    const auto root = PresetFiles::RootFolder (ProductConstants().GetProductName());
    if (root == juce::File() || ! PresetLibrary::fill (root))
    {
        std::printf ("the preset library could not be made under %s\n", TestEnvironment::home().getFullPathName().toRawUTF8());
        return 1;
    }

    auto processor = std::make_unique<VellmorinProcessor>();
    processor->GetGlobalData()->SetSize (defaultGuiSize);
    std::unique_ptr<VellmorinEditor> editor;
    int exitCode = 1;
    if (! link (*processor))
    {
        std::printf ("the instance did not link the unit within %d ms\n", linkTimeoutMs);
    }
    else
    {
        const auto figures = measurePresetPage (*processor, editor, unit, cpuSeconds);
        printPresetPage (figures, cpuSeconds);
        exitCode = figures.shown && figures.reachedPage ? 0 : 1;
    }

    editor.reset();
    pump (50);
    processor.reset();
    pump (100);
    return exitCode;
}

static bool hasFlag (int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == name)
            return true;
    return false;
}

// A run of this program in a process of its own: at the largest GUI size, so that its memory
// figure holds only its own pictures, or the preset page, whose library would weigh on the
// other figures. Its figures are printed after this run's.
static int runInAProcessOfItsOwn (const char* what, juce::StringArray arguments)
{
    arguments.insert (0, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    juce::ChildProcess child;
    if (! child.start (arguments))
    {
        std::printf ("\nthe run %s did not start\n", what);
        return 1;
    }
    const auto output = child.readAllProcessOutput();
    std::printf ("\n%s", output.toRawUTF8());
    return (int) child.getExitCode();
}

int main (int argc, char** argv)
{
    // The plug-in writes settings and logs under HOME; keep them out of the real profile.
    TestEnvironment::redirectHome();
    TestEnvironment::clearProductFolder();
    createWindowManagerAtoms();
    const bool largestSizeOnly = hasFlag (argc, argv, "--largest-size-only");
    const bool presetPageOnly = hasFlag (argc, argv, "--preset-page-only");
    const int openings = BenchFigures::intArgument (argc, argv, "--openings", 8);
    const int cpuSeconds = BenchFigures::intArgument (argc, argv, "--cpu-seconds", 4);
    int exitCode = 1;

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        SimulatedUnit unit (SimulatedUnit::Identity::at ("192.0.2.10"));
        unit.setStatusInterval (statusIntervalMs);
        if (! unit.start())
            std::printf ("the simulated unit did not start: %s\n", unit.lastError().c_str());
        else if (presetPageOnly)
            exitCode = measurePresetPageRun (unit, cpuSeconds);
        else
            exitCode = measureAll (unit, openings, cpuSeconds, largestSizeOnly);
    }

    TestEnvironment::home().deleteRecursively();
    if (! largestSizeOnly && ! presetPageOnly)
    {
        // The unit above has gone; each run starts its own.
        exitCode = std::max (exitCode, runInAProcessOfItsOwn ("at the largest GUI size",
                                                              { "--largest-size-only", "--openings", juce::String (openings) }));
        exitCode = std::max (exitCode, runInAProcessOfItsOwn ("of the preset page",
                                                              { "--preset-page-only", "--cpu-seconds", juce::String (cpuSeconds) }));
    }
    return exitCode;
}
