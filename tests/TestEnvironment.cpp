/*
 * Keeps the test process's home folder in one static that redirectHome sets and every other
 * function reads, so redirectHome must run before any of them. The plug-in's settings and daily
 * logs live under that home, and pluginsLog joins those logs, oldest day first, for the tests to
 * count text in.
 */
#include "TestEnvironment.h"

#include <algorithm>
#include <cstdlib>

namespace
{
juce::File& homeFolder()
{
    // A function-local static, so the folder is built on first use rather than before main.
    static juce::File folder;
    return folder;
}
}   // namespace

void TestEnvironment::redirectHome()
{
    // A run by hand may name the home, to read the plug-in's log of a process afterwards.
    const auto named = juce::SystemStats::getEnvironmentVariable ("VELLMORIN_TEST_HOME", {});
    auto folder = named.isNotEmpty()
                      ? juce::File (named)
                      : juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vellmorin-test-home-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                           + juce::String (juce::Random::getSystemRandom().nextInt (1000000)));
    folder.createDirectory();
    homeFolder() = folder;

    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    // With these unset, the XDG lookups fall back to the redirected HOME.
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_DOCUMENTS_DIR");
}

void TestEnvironment::removeHome()
{
    if (juce::SystemStats::getEnvironmentVariable ("VELLMORIN_TEST_HOME", {}).isEmpty())
        home().deleteRecursively();
}

juce::File TestEnvironment::home()
{
    return homeFolder();
}

juce::File TestEnvironment::productFolder()
{
    return home().getChildFile (".config/Kandrossa/Vellmorin");
}

void TestEnvironment::clearProductFolder()
{
    productFolder().deleteRecursively();
}

juce::String TestEnvironment::pluginsLog()
{
    // Named dd-mm-yyyy.txt: ordered by year, month, day.
    const auto dayOf = [] (const juce::File& log)
    {
        const auto name = log.getFileNameWithoutExtension();
        // "05-03-2024" becomes "2024" + "03" + "05" = "20240305", so comparing these strings
        // orders the logs by date.
        return name.substring (6) + name.substring (3, 5) + name.substring (0, 2);
    };
    auto logs = productFolder().findChildFiles (juce::File::findFiles, false, "*-*-*.txt");
    // Only names of exactly ten characters keep the substring positions above valid.
    logs.removeIf ([] (const auto& file) { return file.getFileNameWithoutExtension().length() != 10; });
    std::sort (logs.begin(), logs.end(), [&] (const auto& a, const auto& b) { return dayOf (a) < dayOf (b); });

    juce::String lines;
    for (const auto& log : logs)
        lines << log.loadFileAsString();
    return lines;
}

int TestEnvironment::linesInThePluginsLog (const juce::String& text)
{
    const auto log = pluginsLog();
    int count = 0;
    // Searching again from one past each hit also counts overlapping occurrences.
    for (int at = log.indexOf (text); at >= 0; at = log.indexOf (at + 1, text))
        ++count;
    return count;
}
