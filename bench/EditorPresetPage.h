#pragma once

#include "sim/SimulatedUnit.h"

// The preset page left open on the virtual display with a preset root of 1,000 presets and 100
// folders: the CPU time per second beside the panel's, in a host's window around the editor,
// and how often the display paints the window while nobody touches it. Message thread.
namespace EditorBench
{
// The preset page with the library in the instance's preset root, at the default GUI size;
// 0 when its figures were made.
int measurePresetPageRun (SimulatedUnit& unit, int cpuSeconds);
}   // namespace EditorBench
