#include "TestEnvironment.h"

#include <cstdlib>

namespace
{
juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}
}   // namespace

void TestEnvironment::redirectHome()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("vellmorin-test-home-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                     + juce::String (juce::Random::getSystemRandom().nextInt (1000000)));
    folder.createDirectory();
    homeFolder() = folder;

    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    unsetenv ("XDG_DOCUMENTS_DIR");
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
