/*
 * Measures and prints the process and message-thread CPU time per second of one instance while the
 * simulated unit's meters keep moving, in four states of its editor: closed, open but unpainted,
 * open and painted whole every frame, and shown on the display. measureCpu opens the editor to its
 * stereo view before the later states. It leaves the editor alive but off the desktop. printCpu
 * turns each open figure into a percent-of-core share over the closed one and judges it against
 * cpuTargetPercent.
 */
#include "EditorPanelCpu.h"

#include "BenchFigures.h"

#include <cstdio>
#include <string>

namespace EditorBench
{
CpuFigures measureCpu (VellmorinProcessor& processor, std::unique_ptr<VellmorinEditor>& editor, SimulatedUnit& unit,
                       int seconds)
{
    CpuFigures figures;
    // Every state runs this same meter step, so the only difference between the figures is the
    // editor's state.
    const auto meters = [&] { moveMeters (unit); };
    pump (500);
    figures.closed = cpuPerSecond (seconds, meters);

    // If the editor never reaches the stereo view, only the closed figure is filled and the others
    // keep their defaults.
    if (openToStereoPaint (processor, editor).toPanelMs < 0)
        return figures;
    pump (500);   // past the first frames of the live display
    figures.openUnpainted = cpuPerSecond (seconds, meters);

    double paintMs = 0;
    int frames = 0;
    // Each frame both moves the meters and renders the whole editor. Only the render is timed, so
    // paintMsPerFrame isolates drawing from the meter step.
    figures.openPainted = cpuPerSecond (seconds,
                                        [&]
                                        {
                                            moveMeters (unit);
                                            const auto start = now();
                                            render (*editor);
                                            paintMs += now() - start;
                                            ++frames;
                                        });
    // Guards the division when no frame ran.
    figures.paintMsPerFrame = frames > 0 ? paintMs / frames : 0.0;

    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (500);
    // Counts as shown only when the editor has a native peer; otherwise onDisplay is never
    // measured.
    figures.shownOnDisplay = editor->isShowing() && editor->getPeer() != nullptr;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        figures.screen = display->totalArea;
    if (figures.shownOnDisplay)
        figures.onDisplay = cpuPerSecond (seconds, meters);
    // Takes the window off the desktop but keeps the editor alive for the caller.
    editor->removeFromDesktop();
    return figures;
}

void printCpu (const CpuFigures& figures, int seconds, const VellmorinEditor& editor)
{
    const auto line = [] (const std::string& what, Cpu cpu)
    { std::printf ("   %-64s %9.2f %9.2f\n", what.c_str(), cpu.process, cpu.messageThread); };
    std::printf ("\n2. CPU time of one instance, unit status every %d ms, %d s each"
                 "      ms per second: process   message thread\n",
                 statusIntervalMs, seconds);
    line ("window closed", figures.closed);
    line ("window open in the stereo view, never painted", figures.openUnpainted);
    line ("window open, the whole " + std::to_string (editor.getWidth()) + " x " + std::to_string (editor.getHeight())
              + " window painted every " + std::to_string (editorFrameMs) + " ms",
          figures.openPainted);
    std::printf ("   %-64s %9.2f\n", "   of which painting, ms per frame", figures.paintMsPerFrame);
    const auto screen =
        std::to_string (figures.screen.getWidth()) + " x " + std::to_string (figures.screen.getHeight());
    line (figures.shownOnDisplay ? "window open on the " + screen + " virtual display, JUCE's repaints"
                                 : "window open on the virtual display (NOT SHOWN: no figure)",
          figures.onDisplay);
    // Off-screen parts are never drawn, so a small screen hides the meters' cost.
    if (! figures.screen.contains (editor.getLocalBounds()))
        std::printf ("   (the virtual screen cuts the window: the figure is too low; run xvfb with a larger screen)\n");

    // The difference to the closed window, in percent of one core.
    const auto share = [&] (const char* what, Cpu open)
    {
        // Milliseconds per second over 1000 make a fraction of one core, so dividing by 10 gives
        // percent: 25 ms/s above the closed window is 2.5 %.
        const auto process = (open.process - figures.closed.process) / 10.0;
        const auto thread = (open.messageThread - figures.closed.messageThread) / 10.0;
        // A negative process figure counts as unmeasured, so the verdict fails even when the
        // difference looks small.
        const bool measured = open.process >= 0 && figures.closed.process >= 0;
        std::printf ("   the open window's share, %-30s %6.2f %% (message thread %5.2f %%)   target <= %.0f %%: %s\n",
                     what, process, thread, cpuTargetPercent,
                     BenchFigures::verdict (measured && process <= cpuTargetPercent));
    };
    share ("painted whole every 33 ms:", figures.openPainted);
    share ("on the virtual display:", figures.onDisplay);
}
}   // namespace EditorBench
