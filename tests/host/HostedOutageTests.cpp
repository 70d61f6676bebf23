// A unit that goes away for a while, through the built plug-ins: silent (it takes connections
// and never answers), refusing connections while its status goes on, restarting (silent and
// without status, and back with its own stored settings), or off. The host changes two controls
// during the outage and nothing after: once the unit answers again it holds the session's
// values, having received the session whole once. A silent unit piles up no threads.

#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

using Format = PluginHost::Format;
using HostedUnits::inputAddress;

namespace
{
enum class Outage
{
    silent,
    refusingWithStatus,
    restarting,
    off
};

const char* nameOf (Outage outage)
{
    switch (outage)
    {
        case Outage::silent: return "Silent";
        case Outage::refusingWithStatus: return "RefusingWhileItsStatusGoesOn";
        case Outage::restarting: return "Restarting";
        case Outage::off: return "Off";
    }
    return "";
}

constexpr int attackAddress = 0;   // Attack L on the unit
constexpr int outageMs = 10000;
constexpr float sessionInput = 0.25f, sessionAttack = 0.75f;

int threadsOfThisProcess()
{
    std::error_code error;
    const auto entries = std::filesystem::directory_iterator ("/proc/self/task", error);
    return error ? -1 : (int) std::distance (std::filesystem::begin (entries), std::filesystem::end (entries));
}

class HostedOutageTest : public HostedTest, public testing::WithParamInterface<std::tuple<Format, Outage>>
{
protected:
    Format format() const override { return std::get<0> (GetParam()); }
    Outage outage() const { return std::get<1> (GetParam()); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (HostedTest::SetUp());
        for (int address = 0; address < 22; ++address)
            unit.setControl (address, { 600, 1023, 0, 0, 0 });
        unit.setControl (10, { 3, 23, 0, 0, 0 });   // the Mode: program 3, stereo
        unit.setStatusInterval (30);
        ASSERT_TRUE (unit.start()) << unit.lastError();

        instance = create();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (linksWithin (*instance, unit, 15000));
        PluginHost::pumpMessages (300);
    }

    void TearDown() override
    {
        instance.reset();
        PluginHost::pumpMessages (20);
    }

    float parameter (int index) const { return instance->getParameters()[index]->getValue(); }

    void beginOutage()
    {
        switch (outage())
        {
            case Outage::silent: unit.setFault (SimulatedUnit::Fault::silent); break;
            case Outage::refusingWithStatus: unit.setFault (SimulatedUnit::Fault::refusing); break;
            case Outage::restarting:
                unit.setFault (SimulatedUnit::Fault::silent);
                unit.setStatusInterval (0);
                break;
            case Outage::off: unit.stop(); break;
        }
    }

    // A unit that restarted, or was off, holds its own stored settings again.
    void endOutage()
    {
        if (outage() == Outage::restarting || outage() == Outage::off)
            for (const int address : { inputAddress, attackAddress })
                unit.setControl (address, { 100, 1023, 0, 0, 0 });

        switch (outage())
        {
            case Outage::silent:
            case Outage::refusingWithStatus: unit.setFault (SimulatedUnit::Fault::none); break;
            case Outage::restarting:
                unit.setFault (SimulatedUnit::Fault::none);
                unit.setStatusInterval (30);
                break;
            case Outage::off: EXPECT_TRUE (unit.start()) << unit.lastError(); break;
        }
    }

    bool holdsTheSession() const
    {
        return unit.control (inputAddress).value == (int) (sessionInput * 1023.0f)
               && unit.control (attackAddress).value == (int) (sessionAttack * 1023.0f);
    }

    int fullUploads() const { return HostedUnits::fullUploadsTo (unit); }

    SimulatedUnit unit { SimulatedUnit::Identity::at (unitA) };
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::string outageTestName (const testing::TestParamInfo<std::tuple<Format, Outage>>& info)
{
    return PluginHost::formatName (std::get<0> (info.param)).toStdString() + "_" + nameOf (std::get<1> (info.param));
}
}   // namespace

// Changes made while the unit is away are not lost: they reach it as soon as it answers again,
// and the session goes to it whole, once, since a unit that was away may hold other values.
TEST_P (HostedOutageTest, ChangesMadeWhileTheUnitIsAwayReachItWhenItAnswers)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto at = [start] (int ms)
    { PluginHost::pumpMessages (std::max (0, ms - (int) PluginHost::millisecondsSince (start))); };

    unit.clearReceived();
    beginOutage();
    at (2000);
    automate (*instance, 0, sessionInput);
    at (4000);
    automate (*instance, 1, sessionAttack);
    at (outageMs);

    endOutage();
    const auto answering = juce::Time::getMillisecondCounterHiRes();
    // Within two seconds as a rule; the margin is for a loaded machine.
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return holdsTheSession() && fullUploads() > 0; }, 3000))
        << "after " << PluginHost::millisecondsSince (answering) << " ms the unit holds input "
        << unit.control (inputAddress).value << ", attack " << unit.control (attackAddress).value << " and got "
        << fullUploads() << " full uploads";
    PluginHost::pumpMessages (500);
    EXPECT_EQ (fullUploads(), 1) << testing::PrintToString (HostedUnits::pathsTo (unit, "/knob?"));
    EXPECT_TRUE (holdsTheSession());
    EXPECT_NEAR (parameter (0), sessionInput, 0.006f);
    EXPECT_NEAR (parameter (1), sessionAttack, 0.006f);
}

INSTANTIATE_TEST_SUITE_P (Outages, HostedOutageTest,
                          testing::Combine (testing::Values (Format::vst3, Format::vst2),
                                            testing::Values (Outage::silent, Outage::refusingWithStatus,
                                                             Outage::restarting, Outage::off)),
                          outageTestName);

// A silent unit under automation: one request waits at a time, so the threads do not pile up
// (one per request once waited five seconds each).
using HostedSilentUnitThreadsTest = HostedOutageTest;

TEST_P (HostedSilentUnitThreadsTest, ASilentUnitUnderAutomationPilesUpNoThreads)
{
    const int before = threadsOfThisProcess();
    ASSERT_GT (before, 0);

    unit.setFault (SimulatedUnit::Fault::silent);
    int most = before;
    for (int change = 0; change < 200; ++change)   // ten a second for twenty seconds
    {
        automate (*instance, 0, 0.1f + 0.004f * (float) change);
        PluginHost::pumpMessages (100);
        most = std::max (most, threadsOfThisProcess());
    }
    EXPECT_LE (most - before, 4) << before << " threads before, " << most << " at most while the unit was silent";
    unit.setFault (SimulatedUnit::Fault::none);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSilentUnitThreadsTest,
                          testing::Combine (testing::Values (Format::vst3, Format::vst2),
                                            testing::Values (Outage::silent)),
                          outageTestName);
