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
#include "EditorBenchRun.h"
#include "EditorOpenings.h"
#include "EditorPanelCpu.h"
#include "EditorPresetPage.h"
#include "EditorWindowsMemory.h"
#include "TestEnvironment.h"
#include "core/GlobalData.h"
#include "sim/SimulatedUnit.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Xlib last: its macros (None, Bool, Status...) would clash with the headers above.
#include <X11/Xlib.h>

using namespace EditorBench;

// The virtual display has no window manager, so the atoms that JUCE's windows name
// unconditionally (WM_PROTOCOLS and its protocols) do not exist and X rejects the window. A
// window manager would have created them; so does this, before JUCE reads them.
static void createWindowManagerAtoms()
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        for (const char* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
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
        exitCode = std::max (exitCode,
                             runInAProcessOfItsOwn ("at the largest GUI size",
                                                    { "--largest-size-only", "--openings", juce::String (openings) }));
        exitCode =
            std::max (exitCode, runInAProcessOfItsOwn ("of the preset page", { "--preset-page-only", "--cpu-seconds",
                                                                               juce::String (cpuSeconds) }));
    }
    return exitCode;
}
