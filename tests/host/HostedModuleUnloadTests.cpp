// A host that unloads the plug-in's module as soon as its last instance is closed, as JUCE's
// VST2 hosting and plug-in scanners do: every thread the instance started must have ended by
// then, or it returns into code that is gone. tests/tools/slow-thread-end runs this scenario
// with the last step of every thread slowed down, which makes a close that returns too early
// crash the host at once.
#include "BuiltPlugins.h"
#include "HostedFormatTest.h"
#include "HostedUnits.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
bool isLoaded (const char* module)
{
    void* handle = ::dlopen (module, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose (handle);
    return true;
}
}   // namespace

class HostedModuleUnloadTest : public HostedTest
{
protected:
    Format format() const override { return Format::vst2; }
};

TEST_F (HostedModuleUnloadTest, TheVst2OpenedLinkedAndClosedTwentyTimesIsUnloadedEachTimeAndTheHostLives)
{
    assertTheScanSucceeded();
    auto& unit = startUnit (SimulatedUnit::Identity::at ("192.0.2.10"),
                            [] (SimulatedUnit& arranged) { arranged.setStatusInterval (30); });

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        // A position of its own in each round, so that the link seen is this instance's.
        unit.setControl (HostedUnits::inputAddress, { 100 + 30 * round, HostedUnits::unitRange, 0, 0, 0 });
        auto instance = create();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (linksWithin (*instance, unit, 15000));

        instance.reset();
        ASSERT_FALSE (isLoaded (BuiltPlugins::vst2)) << "the host kept the module: the round shows nothing";
    }
}
