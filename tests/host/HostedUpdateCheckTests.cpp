// The automatic update check through the built VST3, as a host opens the window: the day
// stamp is written once the window opens, with or without a serial, and neither the window
// nor the instance waits for the maker's server when they close. The product's server name
// resolves nowhere in the private test network, so the request fails there; what the check
// asks and answers is tested against the server's stand-in in tests/net.
#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "net/UpdateCheckSupport.h"
#include "unit/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
juce::File stampFile()
{
    return TestEnvironment::productFolder()
        .getParentDirectory()
        .getChildFile ("Fernwalde")
        .getChildFile ("UpdateSettings.ini");
}

std::string todaysStamp()
{
    const auto now = juce::Time::getCurrentTime();
    return std::to_string (now.getDayOfYear()) + ":::" + std::to_string (now.getYear() - 1900);
}

class HostedUpdateCheckTest : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (HostedWindowTest::SetUp());
        stampFile().getParentDirectory().deleteRecursively();
    }

    void removeInstances() override { instance.reset(); }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
}   // namespace

TEST_P (HostedUpdateCheckTest, OpeningTheWindowStampsTheDayAndClosingNeverWaits)
{
    for (const auto* serial : { "VEL1234567", "" })
    {
        SCOPED_TRACE (serial);
        stampFile().getParentDirectory().deleteRecursively();
        HostedUnits::storeSerial (1, serial);

        instance = create();
        ASSERT_NE (instance, nullptr);
        ASSERT_NO_FATAL_FAILURE (openEditor (*instance));
        ASSERT_TRUE (PluginHost::pumpUntil ([] { return stampFile().existsAsFile(); }, 10000))
            << "the window started no update check";
        EXPECT_EQ (CoreTestSupport::readBytes (stampFile()), todaysStamp());
        PluginHost::pumpMessages (200);   // the request is under way or has failed

        EXPECT_LT (closeEditor(), HostedBounds::windowCloseMs());
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        EXPECT_LT (PluginHost::millisecondsSince (start), HostedBounds::hangMs());
        EXPECT_EQ (UpdateCheckSupport::findAlertWindow(), nullptr);
    }
}

// Nothing in the check depends on the format: the VST3 stands for both.
INSTANTIATE_TEST_SUITE_P (Formats, HostedUpdateCheckTest, testing::Values (PluginHost::Format::vst3),
                          HostedPlugins::testName);
