#include "HostedPlugins.h"

#include "BuiltPlugins.h"

#include "TestEnvironment.h"

#include <map>

juce::File HostedPlugins::binaryOf (PluginHost::Format format)
{
    return juce::File (format == PluginHost::Format::vst3 ? BuiltPlugins::vst3 : BuiltPlugins::vst2);
}

namespace
{
// The hosts are released in the environment's tear-down, while JUCE is still initialised:
// a format manager freed after main() returned would outlive the message manager.
class HostsEnvironment : public testing::Environment
{
public:
    static HostsEnvironment& instance()
    {
        static auto* environment =
            static_cast<HostsEnvironment*> (testing::AddGlobalTestEnvironment (new HostsEnvironment()));
        return *environment;
    }

    PluginHost& get (PluginHost::Format format)
    {
        auto& slot = hosts[format];

        if (slot == nullptr)
        {
            slot = std::make_unique<PluginHost> (format, HostedPlugins::binaryOf (format));

            if (! slot->scan())
                failures[format] = slot->error();
        }

        return *slot;
    }

    juce::String failure (PluginHost::Format format)
    {
        get (format);
        return failures[format];
    }

    void TearDown() override { hosts.clear(); }

private:
    std::map<PluginHost::Format, std::unique_ptr<PluginHost>> hosts;
    std::map<PluginHost::Format, juce::String> failures;
};

// Registered before main() runs the tests, so that gtest owns it and calls its TearDown.
[[maybe_unused]] const auto& registeredEnvironment = HostsEnvironment::instance();
}   // namespace

PluginHost& HostedPlugins::get (PluginHost::Format format)
{
    return HostsEnvironment::instance().get (format);
}

juce::String HostedPlugins::scanFailure (PluginHost::Format format)
{
    return HostsEnvironment::instance().failure (format);
}

std::string HostedPlugins::testName (const testing::TestParamInfo<PluginHost::Format>& info)
{
    return PluginHost::formatName (info.param).toStdString();
}

void PrintTo (PluginHost::Format format, std::ostream* stream)
{
    *stream << PluginHost::formatName (format);
}
