#pragma once

#include "editor/VellmorinEditor.h"
#include "plugin/VellmorinProcessor.h"
#include "sim/SimulatedUnit.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// What the editor benchmark's measurements share: the message loop turned as a host would,
// an instance linked to the simulated unit, its window opened to the stereo view and painted as
// a screen would, and the CPU time per second while the unit's meters swing. Message thread.
namespace EditorBench
{
constexpr int linkTimeoutMs = 30000;
constexpr int viewTimeoutMs = 20000;
constexpr int screenFrameMs = 10;   // how often a screen would paint while the window opens
constexpr int editorFrameMs = 33;   // 30 frames per second
constexpr int statusIntervalMs = 30;
constexpr double cpuTargetPercent = 3.0;   // of one core
constexpr float defaultGuiSize = 0.1f;
constexpr int framesAfterOpening = 10;

double residentMegabytes();
double now();
void pump (int milliseconds);

// Painting applies what a view shows, so the bench paints as the screen would.
void render (VellmorinEditor& editor);

// Until the instance has linked the unit, answering its questions as a user would; false
// after linkTimeoutMs.
bool link (VellmorinProcessor& processor);

struct Opening
{
    double toPanelMs = -1;   // -1: the stereo view did not come within viewTimeoutMs
    double heldMs = 0;       // the longest createEditor, message or paint on the way
};

// From createEditor to the paint that shows the stereo view with its pictures. The editor
// stays open.
Opening openToStereoPaint (VellmorinProcessor& processor, std::unique_ptr<VellmorinEditor>& editor);

// A few frames of the live display after the opening, as a screen would paint them.
void paintFrames (VellmorinEditor& editor, int frames);

void closeEditor (std::unique_ptr<VellmorinEditor>& editor);

// CPU milliseconds per second: of the whole process (the unit's and the instance's threads
// too), and of the message thread alone, where the window's timer and paint run.
struct Cpu
{
    double process = -1, messageThread = -1;
};

// Music moves the needles: the unit's gain reduction swings between 0 and -14 dB every
// 1.3 s, so the live display has something to show in every phase.
void moveMeters (SimulatedUnit& unit);

// The CPU time while the message loop runs, with a frame every editorFrameMs.
Cpu cpuPerSecond (int seconds, const std::function<void()>& frame);
}   // namespace EditorBench
