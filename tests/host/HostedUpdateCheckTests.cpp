// The automatic update check through the built VST3, as a host opens the window: the day
// stamp is written once the window opens, with or without a serial, and neither the window
// nor the instance waits for the maker's server when they close. The product's server name
// resolves nowhere in the private test network, so the request fails there; what the check
// asks and answers is tested against the server's stand-in in tests/net.
#include <gtest/gtest.h>

#include "HostedDisplay.h"
#include "HostedPlugins.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "net/UpdateCheckSupport.h"
#include "unit/CoreTestSupport.h"

#include <memory>
#include <string>

using Format = PluginHost::Format;

namespace
{
juce::File stampFile()
{
    return TestEnvironment::productFolder().getParentDirectory().getChildFile ("Fernwalde").getChildFile ("UpdateSettings.ini");
}

std::string todaysStamp()
{
    const auto now = juce::Time::getCurrentTime();
    return std::to_string (now.getDayOfYear()) + ":::" + std::to_string (now.getYear() - 1900);
}

class HostedUpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto failure = HostedPlugins::scanFailure (Format::vst3);
        ASSERT_TRUE (failure.isEmpty()) << failure;
        TestEnvironment::clearProductFolder();
        stampFile().getParentDirectory().deleteRecursively();
    }

    void TearDown() override
    {
        editor.reset();
        window.reset();
        instance.reset();
        PluginHost::pumpMessages (20);
    }

    void openEditor()
    {
        auto& host = HostedPlugins::get (Format::vst3);
        if (instance == nullptr)
            instance = host.createInstance();
        ASSERT_NE (instance, nullptr) << host.error();
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<HostedDisplay::HostWindow> (*editor, juce::Point<int> (0, 0));
    }

    double closeEditor()
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        const auto took = PluginHost::millisecondsSince (start);
        window.reset();
        return took;
    }

    const UpdateCheckSupport::ScopedXErrorsIgnored xErrors;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostedDisplay::HostWindow> window;
};
} // namespace

TEST_F (HostedUpdateCheckTest, OpeningTheWindowStampsTheDayAndClosingNeverWaits)
{
    for (const auto* serial : { "VEL1234567", "" })
    {
        SCOPED_TRACE (serial);
        stampFile().getParentDirectory().deleteRecursively();
        HostedUnits::storeSerial (1, serial);

        openEditor();
        ASSERT_TRUE (PluginHost::pumpUntil ([] { return stampFile().existsAsFile(); }, 10000))
            << "the window started no update check";
        EXPECT_EQ (CoreTestSupport::readBytes (stampFile()), todaysStamp());
        PluginHost::pumpMessages (200);   // the request is under way or has failed

        EXPECT_LT (closeEditor(), 1000.0);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        EXPECT_LT (PluginHost::millisecondsSince (start), 5000.0) << "only a hang would come near this";
        EXPECT_EQ (UpdateCheckSupport::findAlertWindow(), nullptr);
    }
}
