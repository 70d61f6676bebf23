#pragma once

#include "HostedDisplay.h"
#include "HostedPlugins.h"
#include "TestDeadlines.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// How long an opening or a close of the built plug-in may take: the release build's bounds,
// scaled for the build like every wait (a sanitizer build runs the same code slower). In the
// release build a close that waited for a unit's reply (five seconds) stays above each.
namespace HostedBounds
{
// A window's close, which waits for nothing.
inline double windowCloseMs()
{
    return TestDeadlines::scaled (1000);
}
// An instance's close, which may wait a moment for its workers.
inline double instanceCloseMs()
{
    return TestDeadlines::scaled (2000);
}
// Far beyond any opening or close that works: only a hang comes near it.
inline double hangMs()
{
    return TestDeadlines::scaled (5000);
}
}   // namespace HostedBounds

// A scenario with the built binary of format() in the test host, and the simulated units it
// runs with. Message thread.
class HostedTest : public testing::Test
{
protected:
    using Format = PluginHost::Format;

    virtual Format format() const = 0;

    // The binary was scanned, and the product folder is empty, as on a fresh install.
    void SetUp() override;
    // Fails the test when the scan of the binary failed. A VST2 scan creates an instance of
    // its own, so a scenario that hosts both formats scans the other one before SetUp.
    void assertTheScanSucceeded() const { assertTheScanSucceeded (format()); }
    static void assertTheScanSucceeded (Format format);

    PluginHost& host() const { return HostedPlugins::get (format()); }

    // Prepared to play, as a host puts it on a track; null, with the host's error recorded as
    // a failure, when the plug-in cannot be created.
    std::unique_ptr<juce::AudioPluginInstance> create() const { return create (format()); }
    static std::unique_ptr<juce::AudioPluginInstance> create (Format format);
    // As a host opening a project: the state is restored right after the instance is made.
    std::unique_ptr<juce::AudioPluginInstance> createWithSession (const juce::MemoryBlock& session) const;

    // A knob and a child of "Root" ("DualMono") in the state the host would save now.
    juce::String knobText (juce::AudioPluginInstance& instance, int index) const;
    juce::String stateText (juce::AudioPluginInstance& instance, const juce::String& child) const;

    static void automate (juce::AudioPluginInstance& instance, int parameter, float value);

    // Only a linked instance hears its unit's status: its Input L shows the unit's input
    // position (of 0..1023).
    static bool showsTheUnitsInput (juce::AudioPluginInstance& instance, int unitPosition);
    // A link reads the unit's status port from its "/info" page.
    static bool askedForItsPort (const SimulatedUnit& unit);
    // Pumps until the instance has linked the unit: it asked the unit for its status port and
    // took its input position.
    static testing::AssertionResult linksWithin (juce::AudioPluginInstance& instance, const SimulatedUnit& unit,
                                                 int timeoutMs);

    // The master's re-discovery follows its link; the lists it offers the other instances
    // are ready when the check ends, the first one after checksBefore.
    static bool waitForTheMastersLists (int checksBefore = 0);

    // A unit arranged and then started; it runs until the test ends.
    SimulatedUnit& startUnit (const SimulatedUnit::Identity& identity,
                              const std::function<void (SimulatedUnit&)>& arrange = {});

    std::vector<std::unique_ptr<SimulatedUnit>> units;
};

// A hosted scenario run for each format (INSTANTIATE_FOR_BOTH_FORMATS).
class HostedFormatTest : public HostedTest, public testing::WithParamInterface<PluginHost::Format>
{
protected:
    Format format() const override { return GetParam(); }
};

// Runs the suite once per format, its tests named "Formats/<suite>.<test>/VST3" and ".../VST".
#define INSTANTIATE_FOR_BOTH_FORMATS(fixture)                                                                      \
 INSTANTIATE_TEST_SUITE_P (Formats, fixture, testing::Values (PluginHost::Format::vst3, PluginHost::Format::vst2), \
                           HostedPlugins::testName)

// A hosted scenario with the plug-in's window on the virtual display. Whatever the test did,
// the host closes the window before the instances, and the X errors the test caused fail it.
class HostedWindowTest : public HostedFormatTest
{
protected:
    void TearDown() override;

    // The host removes the test's instances once their windows are closed.
    virtual void removeInstances() {}
    // X errors of the scenario that are no fault of the plug-in.
    virtual bool isForgiven (const HostedDisplay::XErrorSeen&) const { return false; }

    // The instance's window in a host's window at the position; one at a time.
    void openEditor (juce::AudioPluginInstance& instance, juce::Point<int> position = { 40, 40 });
    // How long deleting the editor took; the host's window goes after it.
    double closeEditor();

    // A unit at the address with its Input L at the position (of 0..1023), the program of
    // the scenarios on its Mode and a status every 30 ms; arranged further, then started. It
    // runs until the test ends.
    SimulatedUnit& startUnit (const std::string& address, int input,
                              const std::function<void (SimulatedUnit&)>& arrange = {});

    HostedDisplay::XErrorRecorder xErrors;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostedDisplay::HostWindow> window;
};
