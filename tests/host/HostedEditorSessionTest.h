// The fixture of the sessions with the plug-in's window open through the built binaries: each
// instance with its window, when open, in a host window, linked to a unit of its own, and the
// places on the panel the scenarios look at.
#pragma once

#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "sim/SimulatedUnit.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace HostedEditorSession
{
// Places on the panel at the default GUI size of 0.1, in the window's pixels.
inline const juce::Rectangle<int> inputKnobPlace { 106, 44, 66, 66 };   // Input L
inline const juce::Rectangle<int> needleSweep { 360, 34, 158, 72 };     // the upper needle, above the strip
inline const juce::Rectangle<int> programStrip { 357, 113, 110, 14 };   // left of the clip LEDs
inline const std::array<juce::Rectangle<int>, 3> watchedPlaces { inputKnobPlace, needleSweep, programStrip };
// Dragging up by this many pixels turns a knob by a fifth of its range.
inline constexpr int fifthOfTheRange = 50;

double now();

// An instance in the host with the plug-in's window, when open, in a host window.
struct Session
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostedDisplay::HostWindow> window;

    float value (int parameter) const { return instance->getParameters()[parameter]->getValue(); }
    // The host may hear a unit's value off the knobs' grid of 0.01; the knob holds it on the grid.
    float knobValue (int parameter) const;
    void automate (int parameter, float value) { instance->getParameters()[parameter]->setValue (value); }
    juce::Image picture() const;

    // Two readings in a row that agree on the watched places: a picture caught in the middle
    // of a repaint is not taken for what the window shows.
    juce::Image steadyPicture() const;
};
}   // namespace HostedEditorSession

class HostedEditorSessionTest : public HostedWindowTest
{
protected:
    using Session = HostedEditorSession::Session;

    // Each session's window goes before the instances.
    void removeInstances() override;

    // The units' needles rest, and their meter face is the window's own.
    SimulatedUnit& startUnit (const std::string& address, int input);

    // An instance that has linked the unit.
    Session& createLinked (const SimulatedUnit& unit);

    static void open (Session& session, juce::Point<int> position);

    // How long deleting the editor took; the host's window goes after it.
    static double close (Session& session);

    // The picture once the window shows the front panel; invalid when it never does.
    static juce::Image waitForThePanel (const Session& session);

    // Pumps until the window's picture meets the condition; the last picture read is kept.
    static bool waitForPicture (const Session& session, juce::Image& shown,
                                const std::function<bool (const juce::Image&)>& condition, int timeoutMs = 5000);

    // The unit's controls as the unit's own hand would move them: reported as moved until let go.
    static void moveByHand (SimulatedUnit& unit, int address, int value, int maximum = HostedUnits::unitRange);

    static bool unitHolds (const SimulatedUnit& unit, float pluginValue);

    // Instances 1 to count, each linked to its own unit (the units started so far, in order),
    // with their windows open one below the other and showing the panel.
    std::vector<Session*> linkedWithWindows (size_t count);

    // Closes the windows and removes the instances, as a host does when a session closes.
    void removeAll();

    // A host change reaches the instance's unit within half a second.
    static bool hostChangeArrives (Session& session, const SimulatedUnit& unit, float value);

    // The open window shows a hand movement on its unit.
    static bool windowFollows (const Session& session, SimulatedUnit& unit, int handValue);

    struct WindowLife
    {
        const char* name;
        std::vector<size_t> order;   // the instances whose windows go, in this order
        bool instanceGoesToo;        // the host removes each instance with its window
    };

    // After each window goes, every instance still there goes on: host changes reach its
    // unit, and its window, when open, follows its unit.
    void expectTheOthersGoOn (const std::vector<WindowLife>& lives, size_t instanceCount);

    std::vector<std::unique_ptr<Session>> sessions;
};
