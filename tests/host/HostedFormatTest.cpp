#include "HostedFormatTest.h"

#include "HostedState.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"

#include <cmath>

void HostedFormatTest::SetUp()
{
    ASSERT_NO_FATAL_FAILURE (assertTheScanSucceeded());
    TestEnvironment::clearProductFolder();
}

void HostedFormatTest::assertTheScanSucceeded() const
{
    const auto failure = HostedPlugins::scanFailure (GetParam());
    ASSERT_TRUE (failure.isEmpty()) << failure;
}

std::unique_ptr<juce::AudioPluginInstance> HostedFormatTest::create() const
{
    auto instance = host().createInstance();
    EXPECT_NE (instance, nullptr) << host().error();
    return instance;
}

juce::String HostedFormatTest::knobText (juce::AudioPluginInstance& instance, int index) const
{
    return HostedState::knobText (HostedState::current (instance, GetParam()), index);
}

juce::String HostedFormatTest::stateText (juce::AudioPluginInstance& instance, const juce::String& child) const
{
    return HostedState::childText (HostedState::current (instance, GetParam()), child);
}

void HostedFormatTest::automate (juce::AudioPluginInstance& instance, int parameter, float value)
{
    instance.getParameters()[parameter]->setValue (value);
}

bool HostedFormatTest::showsTheUnitsInput (juce::AudioPluginInstance& instance, int unitPosition)
{
    return std::abs (instance.getParameters()[0]->getValue() - (float) unitPosition / (float) HostedUnits::unitRange) < 0.006f;
}

testing::AssertionResult HostedFormatTest::linksWithin (juce::AudioPluginInstance& instance, const SimulatedUnit& unit, int timeoutMs)
{
    const auto input = unit.control (HostedUnits::inputAddress).value;
    if (PluginHost::pumpUntil ([&] { return ! HostedUnits::pathsTo (unit, "/info").empty() && showsTheUnitsInput (instance, input); }, timeoutMs))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no link to " << unit.identity().address << ": the input is at "
                                       << instance.getParameters()[0]->getValue();
}

//==============================================================================
void HostedWindowTest::TearDown()
{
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
    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    const auto took = PluginHost::millisecondsSince (start);
    window.reset();
    return took;
}

SimulatedUnit& HostedWindowTest::startUnit (const std::string& address, int input, const std::function<void (SimulatedUnit&)>& arrange)
{
    units.push_back (std::make_unique<SimulatedUnit> (SimulatedUnit::Identity::at (address)));
    auto& unit = *units.back();
    unit.setControl (HostedUnits::inputAddress, { input, HostedUnits::unitRange, 0, 0, 0 });
    unit.setControl (HostedUnits::modeAddress, { HostedDisplay::unitProgram, 23, 0, 0, 0 });
    unit.setStatusInterval (30);
    if (arrange)
        arrange (unit);
    EXPECT_TRUE (unit.start()) << unit.lastError();
    return unit;
}
