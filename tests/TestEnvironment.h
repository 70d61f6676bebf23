#pragma once

#include <juce_core/juce_core.h>

// The whole test process runs with HOME pointing at a fresh temporary folder, so that no
// test (and no plug-in a test loads) touches the real user profile.
namespace TestEnvironment
{
// Called once from main() before anything else reads HOME. VELLMORIN_TEST_HOME names the
// folder for a run by hand, which then keeps it: the plug-in's log can be read afterwards.
void redirectHome();
// At the end of the run: the temporary home goes, a named one stays.
void removeHome();

// The temporary home folder.
juce::File home();

// <home>/.config/Kandrossa/Vellmorin: the settings and log folder of the plug-in.
juce::File productFolder();

// Removes the plug-in's settings and logs, so that a test starts from a fresh install.
void clearProductFolder();

// Every line the plug-in logged since the product folder was cleared, the oldest day first.
// The plug-in names its daily log by the day its process first wrote, so a test that runs
// past midnight finds its lines in the previous day's file.
juce::String pluginsLog();

// How often a text stands in that log.
int linesInThePluginsLog (const juce::String& text);
}   // namespace TestEnvironment
