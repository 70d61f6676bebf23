/*
 * Measures how much resident memory each further linked instance adds, then how much its window
 * adds, up to sixteen instances in one process. printMemory reports these figures against a 5 MB
 * target per window, together with the resampled knob frames' share. measureMemory appends to the
 * caller's instance and editor vectors, and the caller keeps ownership of both. A failed link or
 * opening ends the loop after that instance's figures are recorded.
 */
#include "EditorWindowsMemory.h"

#include "BenchFigures.h"
#include "ui/ScaledPictures.h"

#include <cstdio>
#include <string>

namespace EditorBench
{
namespace
{
constexpr int instanceCount = 16;
constexpr double memoryTargetMb = 5.0;   // per further window
}   // namespace

MemoryFigures measureMemory (std::vector<std::unique_ptr<VellmorinProcessor>>& instances,
                             std::vector<std::unique_ptr<VellmorinEditor>>& editors)
{
    MemoryFigures figures;
    figures.oneWithWindow = residentMegabytes();
    // The count includes whatever the vector already holds, so instances are added only until it
    // holds instanceCount.
    while ((int) instances.size() < instanceCount && ! figures.failed)
    {
        const auto before = residentMegabytes();
        instances.push_back (std::make_unique<VellmorinProcessor>());
        figures.failed = ! link (*instances.back());
        pump (300);
        // Memory is sampled three times per instance. With 210.0, 212.5 and 215.0 MB, the instance
        // adds 2.5 MB and its window adds 2.5 MB.
        const auto linked = residentMegabytes();

        // An empty slot is pushed first so openToStereoPaint can create the editor in place.
        editors.emplace_back();
        // Keeps an earlier link failure; either failure stops the loop after this pass.
        figures.failed = figures.failed || openToStereoPaint (*instances.back(), editors.back()).toPanelMs < 0;
        if (editors.back() != nullptr)
            paintFrames (*editors.back(), framesAfterOpening);
        figures.instanceMb.push_back (linked - before);
        figures.windowMb.push_back (residentMegabytes() - linked);
    }
    return figures;
}

void printMemory (const MemoryFigures& figures, double startMb, double linkedMb)
{
    std::printf ("\n3. Resident memory, one unit, every instance linked and its window open          MB\n");
    std::printf ("   %-60s %9.1f\n", "this program, the unit and one instance with its window", figures.oneWithWindow);
    std::printf ("   %-60s %9.1f\n", "   of which the first instance", linkedMb - startMb);
    std::printf ("   %-60s %9.1f\n", "   of which its window (the pictures decoded for the process)",
                 figures.oneWithWindow - linkedMb);
    // Without a successful run of every instance, no verdicts are printed.
    if (figures.failed || figures.windowMb.empty())
    {
        std::printf ("   instance %d did not link or reach the stereo view\n", (int) figures.windowMb.size() + 1);
        return;
    }

    const auto report = [&] (const char* what, double mb)
    {
        std::printf ("   %-60s %9.2f   target <= %.0f MB: %s\n", what, mb, memoryTargetMb,
                     BenchFigures::verdict (mb <= memoryTargetMb));
    };
    report ("window of the 2nd instance", figures.windowMb.front());
    report (("window of the " + std::to_string (instanceCount) + "th instance").c_str(), figures.windowMb.back());
    const auto windows = BenchFigures::Summary::of (figures.windowMb);
    report ("a further window, mean of instances 2 to 16", windows.mean);
    report ("a further window, largest", windows.max);
    const auto instancesOnly = BenchFigures::Summary::of (figures.instanceMb);
    std::printf ("   %-60s %9.2f\n", "a further instance without its window, mean", instancesOnly.mean);
    std::printf ("   %-60s %9.1f\n",
                 ("all " + std::to_string (instanceCount) + " instances with their windows").c_str(),
                 residentMegabytes());
    // Bytes become MB through 1024 × 1024, shown beside the budget's cap.
    std::printf ("   %-60s %9.2f   (at most %.0f)\n", "   of which knob frames resampled for the windows' size",
                 (double) ScaledPictures::frameBytes() / (1024.0 * 1024.0),
                 (double) ScaledPictures::frameBudgetBytes / (1024.0 * 1024.0));
}
}   // namespace EditorBench
