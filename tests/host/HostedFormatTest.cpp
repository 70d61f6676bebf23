/*
 * Implements the hosted fixtures' helpers. HostedTest checks the scan, creates instances of its
 * format, restores sessions, reads knobs and children from the state the host would save now, and
 * waits for a link, seen as the unit's "/info" request plus its input position. HostedWindowTest
 * puts one editor at a time into a host window and, on tear down, closes it before the instances,
 * then fails the test for each of its X errors not forgiven.
 */
#include "HostedFormatTest.h"

#include "HostedState.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"

#include <cmath>

void HostedTest::SetUp()
{
    // A fatal scan failure returns from SetUp here, before the product folder is cleared.
    ASSERT_NO_FATAL_FAILURE (assertTheScanSucceeded());
    TestEnvironment::clearProductFolder();
}

void HostedTest::assertTheScanSucceeded (Format format)
{
    const auto failure = HostedPlugins::scanFailure (format);
    ASSERT_TRUE (failure.isEmpty()) << failure;
}

std::unique_ptr<juce::AudioPluginInstance> HostedTest::create (Format format)
{
    auto& host = HostedPlugins::get (format);
    auto instance = host.createInstance();
    // EXPECT rather than ASSERT: a null instance is recorded with the host's error and still
    // returned, so each caller checks for null itself.
    EXPECT_NE (instance, nullptr) << host.error();
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> HostedTest::createWithSession (const juce::MemoryBlock& session) const
{
    auto instance = create();
    if (instance != nullptr)
        HostedState::restore (*instance, format(), session);
    return instance;
}

juce::String HostedTest::knobText (juce::AudioPluginInstance& instance, int index) const
{
    return HostedState::knobText (HostedState::current (instance, format()), index);
}

juce::String HostedTest::stateText (juce::AudioPluginInstance& instance, const juce::String& child) const
{
    return HostedState::childText (HostedState::current (instance, format()), child);
}

void HostedTest::automate (juce::AudioPluginInstance& instance, int parameter, float value)
{
    instance.getParameters()[parameter]->setValue (value);
}

bool HostedTest::showsTheUnitsInput (juce::AudioPluginInstance& instance, int unitPosition)
{
    // The unit's position becomes a 0..1 value by dividing by unitRange; the 0.006 tolerance
    // allows a little over half a step of the knobs' 0.01 grid either side.
    return std::abs (instance.getParameters()[0]->getValue() - (float) unitPosition / (float) HostedUnits::unitRange)
           < 0.006f;
}

bool HostedTest::askedForItsPort (const SimulatedUnit& unit)
{
    return ! HostedUnits::pathsTo (unit, "/info").empty();
}

testing::AssertionResult HostedTest::linksWithin (juce::AudioPluginInstance& instance, const SimulatedUnit& unit,
                                                  int timeoutMs)
{
    // The unit's input is read once, before pumping, so the instance is held to the position the
    // unit had when the wait began.
    const auto input = unit.control (HostedUnits::inputAddress).value;
    if (PluginHost::pumpUntil ([&] { return askedForItsPort (unit) && showsTheUnitsInput (instance, input); },
                               timeoutMs))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no link to " << unit.identity().address << ": the input is at "
                                       << instance.getParameters()[0]->getValue();
}

bool HostedTest::waitForTheMastersLists (int checksBefore)
{
    // Counts finished checks in the plug-in's log; with the default of 0 the first finished check
    // suffices, and a caller passes the count seen earlier to wait for a newer one.
    return PluginHost::pumpUntil (
        [=] { return TestEnvironment::linesInThePluginsLog ("Check Device Thread ended") > checksBefore; }, 15000);
}

SimulatedUnit& HostedTest::startUnit (const SimulatedUnit::Identity& identity,
                                      const std::function<void (SimulatedUnit&)>& arrange)
{
    // Stored before arranging and starting, so the returned reference stays valid and the unit
    // lives until the fixture ends even when start fails.
    units.push_back (std::make_unique<SimulatedUnit> (identity));
    auto& unit = *units.back();
    if (arrange)
        arrange (unit);
    EXPECT_TRUE (unit.start()) << unit.lastError();
    return unit;
}

//==============================================================================
void HostedWindowTest::TearDown()
{
    // The editor and host window go before removeInstances; the short pump lets the X errors of
    // the closing arrive before the test's own are taken.
    closeEditor();
    removeInstances();
    PluginHost::pumpMessages (20);
    for (const auto& error : HostedDisplay::XErrorRecorder::takeTheTestsOwn())
        if (! isForgiven (error))
            ADD_FAILURE() << HostedDisplay::describe (error);
}

void HostedWindowTest::openEditor (juce::AudioPluginInstance& instance, juce::Point<int> position)
{
    ASSERT_TRUE (instance.hasEditor());
    editor.reset (instance.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    window = std::make_unique<HostedDisplay::HostWindow> (*editor, position);
    ASSERT_NE (window->getPeer(), nullptr);
}

double HostedWindowTest::closeEditor()
{
    // Only the editor's deletion is timed; the host window is destroyed after the measurement.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    const auto took = PluginHost::millisecondsSince (start);
    window.reset();
    return took;
}

SimulatedUnit& HostedWindowTest::startUnit (const std::string& address, int input,
                                            const std::function<void (SimulatedUnit&)>& arrange)
{
    return HostedTest::startUnit (
        SimulatedUnit::Identity::at (address),
        [&] (SimulatedUnit& unit)
        {
            // These defaults are set before arrange runs, so a scenario's arrange may override any
            // of them.
            unit.setControl (HostedUnits::inputAddress, { input, HostedUnits::unitRange, 0, 0, 0 });
            unit.setControl (HostedUnits::modeAddress, { HostedDisplay::unitProgram, 23, 0, 0, 0 });
            unit.setStatusInterval (30);
            if (arrange)
                arrange (unit);
        });
}
