#pragma once

#include "EditorBenchRun.h"

// The CPU time of one instance while the unit streams its status and its meters swing: window
// closed, open but never painted, open and painted whole at 30 frames per second, and open on
// the virtual display. Message thread.
namespace EditorBench
{
struct CpuFigures
{
    Cpu closed, openUnpainted, openPainted, onDisplay;
    double paintMsPerFrame = 0;
    bool shownOnDisplay = false;
    juce::Rectangle<int> screen;   // the virtual display's
};

// The same instance with its window closed, open but never painted (its timer and the live
// display alone), open and painted whole every frame, and open on the virtual display where
// JUCE repaints only what changed (drawing it into the X server is the server's time, not
// counted here).
CpuFigures measureCpu (VellmorinProcessor& processor, std::unique_ptr<VellmorinEditor>& editor, SimulatedUnit& unit,
                       int seconds);

void printCpu (const CpuFigures& figures, int seconds, const VellmorinEditor& editor);
}   // namespace EditorBench
