#pragma once

#include <functional>
#include <string>

// The one way the plug-in opens something outside itself: a web address in the default
// browser or a folder in the file manager. On Linux it starts "xdg-open" with the target as
// its only argument, never through a shell (JUCE's URL::launchInDefaultBrowser and
// File::revealToUser hand their text to /bin/sh -c), and reaps what it started at once, so
// nothing of the plug-in keeps running for it. Elsewhere the platform's own call opens it.
struct ProgramLauncher
{
    // Replaces the real launcher while set; returns what the replacement returns.
    using Launcher = std::function<bool (const std::string& target)>;

    // True when the opener was started (not whether a browser showed the page). Any thread.
    static bool Open (const std::string& target);

    // For tests: every Open goes to the given function instead; an empty one restores the
    // real launcher.
    static void SetLauncher (Launcher launcher);
};
