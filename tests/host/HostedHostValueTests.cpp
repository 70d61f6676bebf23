// Host values while no unit is linked, through the built binaries: nothing but the
// processor's own timer takes them onto the knobs, so a value it missed would be gone from
// what the host reads back, saves in its session and restores.

#include "HostedFormatTest.h"
#include "HostedState.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

namespace
{
constexpr int modeParameter = 2;

// One value for every host parameter that a knob takes (all but the Mode and the left
// meter's slot), on the knobs' grid of 0.01, none equal to a fresh knob's position.
using HostValues = std::map<int, float>;

const HostValues distinctValues { { 0, 0.37f },  { 1, 0.81f },  { 3, 0.05f },  { 4, 0.66f },  { 5, 0.12f },
                                  { 6, 1.0f },   { 7, 0.29f },  { 9, 0.93f },  { 10, 0.44f }, { 11, 0.58f },
                                  { 12, 0.01f }, { 13, 0.71f }, { 14, 0.17f }, { 15, 0.99f } };

// Where a burst ends: both ends of the range, which a test for "changed" or a clamp could
// drop, and values in between; each differs from the parameter's distinct value.
const HostValues burstEnds { { 0, 0.0f },  { 1, 1.0f },  { 3, 0.5f },   { 4, 0.0f },   { 5, 0.73f },
                             { 6, 0.02f }, { 7, 1.0f },  { 9, 0.0f },   { 10, 0.36f }, { 11, 0.98f },
                             { 12, 0.6f }, { 13, 0.0f }, { 14, 0.27f }, { 15, 1.0f } };

// A value of the burst before its end: on the grid, inside the range and never the end, so
// what the plug-in reports during the burst is never the value that ends it.
float burstValue (int step, int parameter, float end)
{
    auto hundredths = 2 + (step * 7 + parameter * 13) % 96;
    if (hundredths == juce::roundToInt (end * 100.0f))
        ++hundredths;
    return (float) hundredths / 100.0f;
}

bool near (double a, double b)
{
    return std::abs (a - b) < 1.0e-4;
}

class HostedHostValueTest : public HostedFormatTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        auto instance = HostedFormatTest::create();
        if (instance != nullptr)
        {
            EXPECT_GE (instance->getParameters().size(), 16);
        }
        return instance;
    }

    // The host reads every value back and the state it saves holds each one.
    bool holds (juce::AudioPluginInstance& instance, const HostValues& values) const
    {
        const auto state = HostedState::current (instance, GetParam());
        for (const auto& [parameter, value] : values)
            if (! near (instance.getParameters()[parameter]->getValue(), value)
                || ! near (HostedState::knobText (state, parameter).getDoubleValue(), value))
                return false;
        return true;
    }

    void expectHolds (juce::AudioPluginInstance& instance, const HostValues& values) const
    {
        const auto state = HostedState::current (instance, GetParam());
        for (const auto& [parameter, value] : values)
        {
            SCOPED_TRACE ("parameter " + std::to_string (parameter));
            EXPECT_NEAR (instance.getParameters()[parameter]->getValue(), value, 1.0e-4);
            EXPECT_NEAR (HostedState::knobText (state, parameter).getDoubleValue(), value, 1.0e-4)
                << "saved: " << HostedState::knobText (state, parameter);
        }
    }

    // The values reach what the host reads and saves within a few of the timer's ticks (the
    // bound only catches a value that never arrives) and stay, and the saved state gives them
    // back in a fresh instance of the next session.
    void expectTheValuesSurvive (std::unique_ptr<juce::AudioPluginInstance> instance, const HostValues& values)
    {
        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return holds (*instance, values); }, 1000));
        PluginHost::pumpMessages (200);   // and stay there: a change still waiting is taken by now
        expectHolds (*instance, values);

        const auto saved = HostedState::current (*instance, GetParam());
        instance.reset();

        auto next = create();
        ASSERT_NE (next, nullptr);
        HostedState::restore (*next, GetParam(), saved);
        PluginHost::pumpMessages (100);
        SCOPED_TRACE ("restored into a fresh instance");
        expectHolds (*next, values);
    }
};

TEST_P (HostedHostValueTest, HostValuesAreReadBackSavedAndRestored)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    const auto modeBefore = knobText (*instance, modeParameter);

    for (const auto& [parameter, value] : distinctValues)
        automate (*instance, parameter, value);
    automate (*instance, modeParameter, 0.5f);   // the unit's to set: no host value moves it

    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return holds (*instance, distinctValues); }, 1000));
    EXPECT_EQ (knobText (*instance, modeParameter), modeBefore);
    expectTheValuesSurvive (std::move (instance), distinctValues);
}

// Bursts faster than the timer, from the host's thread, some with the message loop running
// between changes and some without: whenever the timer looks, only the last value may stay.
TEST_P (HostedHostValueTest, AfterABurstOfChangesTheLastValueWins)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    for (const auto& [parameter, value] : distinctValues)
        automate (*instance, parameter, value);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return holds (*instance, distinctValues); }, 1000));

    constexpr int changesPerParameter = 40;
    for (int step = 1; step <= changesPerParameter; ++step)
    {
        for (const auto& [parameter, end] : burstEnds)
            automate (*instance, parameter, step == changesPerParameter ? end : burstValue (step, parameter, end));
        if (step % 3 == 0)
            PluginHost::pumpMessages (7);   // shorter than a tick: some changes meet one, some do not
    }

    expectTheValuesSurvive (std::move (instance), burstEnds);
}

// Automation that leaves a value and comes back to it within one tick. Hosts (JUCE's own
// hosting among them) send a value only when it differs from what the plug-in reports, so
// a report that lags behind the last change makes the host drop the way back: the plug-in
// would then take the value in between.
TEST_P (HostedHostValueTest, AChangeAndItsWayBackWithinATickEndAtTheWayBack)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    for (const auto& [parameter, value] : distinctValues)
        automate (*instance, parameter, value);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return holds (*instance, distinctValues); }, 1000));

    for (const auto& [parameter, value] : distinctValues)
    {
        automate (*instance, parameter, burstEnds.at (parameter));
        automate (*instance, parameter, value);
    }

    expectTheValuesSurvive (std::move (instance), distinctValues);
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedHostValueTest);
}   // namespace
