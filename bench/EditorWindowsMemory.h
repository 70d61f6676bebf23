#pragma once

#include "EditorBenchRun.h"

#include <memory>
#include <vector>

// The resident memory that the windows of a second to a sixteenth instance add, each linked to
// the one unit and painted up to the stereo view. Message thread.
namespace EditorBench
{
struct MemoryFigures
{
    double oneWithWindow = 0;
    std::vector<double> instanceMb, windowMb;   // what each further instance, then its window, added
    bool failed = false;
};

// Instances 2 to 16 beside the first (whose window is open): each linked, then its window
// opened and painted up to the stereo view.
MemoryFigures measureMemory (std::vector<std::unique_ptr<VellmorinProcessor>>& instances,
                             std::vector<std::unique_ptr<VellmorinEditor>>& editors);

// startMb: before the first instance; linkedMb: the first instance linked, no window yet.
void printMemory (const MemoryFigures& figures, double startMb, double linkedMb);
}   // namespace EditorBench
