#include "CaseWatchdog.h"
#include "TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace
{
using ErrorHandler = int (*) (Display*, XErrorEvent*);
ErrorHandler xlibDefault = nullptr;

// The tests of many processes share one virtual display. JUCE looks at the stack of windows
// to place its own (always-on-top windows, menus), and a window of another process may be
// gone between two requests: Xlib's default handler would end this process for it. A desktop
// application gets JUCE's own handler; a console test host must bring its own. Any other
// error still ends the process, and the tests that judge X errors record them themselves.
int ignoreVanishedWindows (Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow || event->error_code == BadDrawable)
        return 0;
    return xlibDefault != nullptr ? xlibDefault (display, event) : 0;
}

void toleratesVanishedWindows()
{
    if (auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL))
        if (auto* setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (xlib, "XSetErrorHandler")))
            xlibDefault = setHandler (ignoreVanishedWindows);
}
}   // namespace

int main (int argc, char** argv)
{
    TestEnvironment::redirectHome();
    testing::InitGoogleTest (&argc, argv);
    toleratesVanishedWindows();

    // Before CTest's own timeout for a case, so that a hang is reported with its stacks.
    CaseWatchdog watchdog (
        CaseWatchdog::limitFromEnvironmentOr (std::chrono::seconds (VELLMORIN_TEST_CASE_TIMEOUT * 3 / 4)));
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append (&watchdog);

    const juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    listeners.Release (&watchdog);

    TestEnvironment::removeHome();
    return result;
}
