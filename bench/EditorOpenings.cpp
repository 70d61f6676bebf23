/*
 * Measures and prints how quickly the editor opens and what its pictures cost in memory. The first
 * opening is measured apart: after it, framesAfterOpening frames are painted, and resident memory
 * and the pictures' decoded bytes are sampled while the window is still open, before it closes.
 * Later openings then repeat open, paint to stereo and close, and they stop at the first one that
 * times out. printOpenings sets the figures beside the targets; the memory target applies only at
 * the default GUI size.
 */
#include "EditorOpenings.h"

#include "BenchFigures.h"
#include "editor/WindowPictureCache.h"
#include "ui/ScaledPictures.h"

#include <cstdio>
#include <string>

namespace EditorBench
{
namespace
{
constexpr double heldTargetMs = 50.0;          // the message thread held at the first opening
constexpr double firstPanelTargetMs = 600.0;   // createEditor to the first complete panel
constexpr double picturesTargetMb = 40.0;      // the first window's pictures at the default size

// The decoded pixels the process holds for its windows: the sets prepared for their size and
// the copies resampled as they paint.
double picturesHeldMegabytes()
{
    // The byte counts of two picture caches, summed.
    return (double) (WindowPictureCache::heldBytes() + ScaledPictures::heldBytes()) / (1024.0 * 1024.0);
}
}   // namespace

OpeningFigures measureOpenings (VellmorinProcessor& processor, int openings, double linkedMb)
{
    OpeningFigures figures;
    std::unique_ptr<VellmorinEditor> editor;
    figures.first = openToStereoPaint (processor, editor);
    // A toPanelMs of -1 means the stereo view never came within viewTimeoutMs, and no later
    // opening is then tried.
    figures.failed = figures.first.toPanelMs < 0;
    if (! figures.failed)
        paintFrames (*editor, framesAfterOpening);
    // Measured against the memory taken just after linking, so it counts everything the open
    // window added: its pictures and any other allocations.
    figures.firstWindowMb = residentMegabytes() - linkedMb;
    figures.picturesHeldMb = picturesHeldMegabytes();
    closeEditor (editor);

    // Only successful openings are stored, so later.size() also counts those that finished before
    // a failure.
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
        // This pause lets messages left by the closed editor run before the next opening is timed.
        pump (100);   // a user does not reopen at once
    }
    return figures;
}

void printOpenings (const OpeningFigures& figures, int openings, float guiSize)
{
    const auto later = BenchFigures::Summary::of (figures.later);
    const auto laterHeld = BenchFigures::Summary::of (figures.laterHeld);
    // A timed-out opening reads -1, and value >= 0 makes it print MISSED instead of met.
    const auto target = [] (double value, double goal, const char* unit)
    { std::printf ("   target <= %.0f %s: %s\n", goal, unit, BenchFigures::verdict (value >= 0 && value <= goal)); };
    std::printf ("1. Opening the window at GUI size %.1f: createEditor to the first complete paint of the stereo view\n"
                 "   (unit linked, painted every %d ms), and the longest the message thread was held on the way\n",
                 (double) guiSize, screenFrameMs);
    std::printf ("   %-60s %9.1f ms", "first opening: the message thread held at most", figures.first.heldMs);
    target (figures.first.heldMs, heldTargetMs, "ms");
    std::printf ("   %-60s %9.1f ms", "first opening: createEditor to the first complete panel",
                 figures.first.toPanelMs);
    target (figures.first.toPanelMs, firstPanelTargetMs, "ms");
    // With no later openings the median is 0, the empty-input value of Summary::of.
    std::printf ("   %-60s %9.1f ms\n", ("later openings, median of " + std::to_string (figures.later.size())).c_str(),
                 later.median);
    std::printf ("   %-60s %9.1f ms\n", "later openings, worst", later.max);
    std::printf ("   %-60s %9.1f ms\n", "later openings: the message thread held at most", laterHeld.max);
    if (figures.failed)
        std::printf ("   an opening did not reach the stereo view within %d ms (%d of %d done)\n", viewTimeoutMs,
                     (int) figures.later.size(), openings);

    std::printf ("   %-60s %9.1f MB", "the first window's pictures: resident memory it added", figures.firstWindowMb);
    // Exact float comparison works because callers pass either defaultGuiSize itself or the
    // largest size.
    if (guiSize == defaultGuiSize)
        target (figures.firstWindowMb, picturesTargetMb, "MB");
    else
        std::printf ("\n");
    std::printf ("   %-60s %9.1f MB\n", "   of which decoded pixels the window's pictures hold",
                 figures.picturesHeldMb);
}
}   // namespace EditorBench
