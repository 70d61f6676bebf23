#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <ostream>

// The two binaries the build produced, each scanned at most once per test process: a VST2
// scan creates a full instance of the plug-in, so scanning for every test would add an
// instance (and a master election) that the test did not ask for.
namespace HostedPlugins
{
// The built binary of this format.
juce::File binaryOf (PluginHost::Format format);

// The host for the built binary of this format; the scan has already run. Check
// scanFailure() before using the description.
PluginHost& get (PluginHost::Format format);

// Empty when the scan succeeded, else why it failed.
juce::String scanFailure (PluginHost::Format format);

// Test-name suffix for parameterised suites ("VST3", "VST").
std::string testName (const testing::TestParamInfo<PluginHost::Format>& info);
}   // namespace HostedPlugins

// Lets GoogleTest print the parameter readably in failure messages.
void PrintTo (PluginHost::Format format, std::ostream* stream);
