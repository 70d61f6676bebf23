#pragma once

#include "EditorBenchRun.h"

#include <vector>

// The window's openings: the first in the process, which alone decodes the pictures, and the
// later ones, each from createEditor to the first complete paint of the stereo view, with the
// resident memory the first window's pictures add. Message thread.
namespace EditorBench
{
struct OpeningFigures
{
    Opening first;
    double firstWindowMb = 0;    // what the first window added to the resident memory, pictures in
    double picturesHeldMb = 0;   // the pixels of the pictures held for it, at its GUI size
    std::vector<double> later, laterHeld;
    bool failed = false;
};

// linkedMb: the resident memory before the first window opened.
OpeningFigures measureOpenings (VellmorinProcessor& processor, int openings, double linkedMb);
void printOpenings (const OpeningFigures& figures, int openings, float guiSize);
}   // namespace EditorBench
