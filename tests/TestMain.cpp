#include "TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    TestEnvironment::redirectHome();
    testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();

    TestEnvironment::home().deleteRecursively();
    return result;
}
