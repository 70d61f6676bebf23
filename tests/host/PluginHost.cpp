/*
 * Builds instances of one plug-in binary through JUCE's hosting. The constructor registers the
 * VST3 and VST2 formats; scan() finds the registered format by name, checks that the file exists
 * and keeps the first description found, and both create functions build from that stored
 * description. lastError is set by each scan and each creation. Message pumping and timing hand
 * off to TestWaits and JUCE's high-resolution millisecond counter.
 */
#include "PluginHost.h"

#include "TestWaits.h"

PluginHost::PluginHost (Format format, const juce::File& binary)
    : pluginFormat (format),
      pluginFile (pluginFileFor (format, binary))
{
    formatManager.addFormat (new juce::VST3PluginFormat());
    formatManager.addFormat (new juce::VSTPluginFormat());
}

bool PluginHost::scan()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* jucePluginFormat = findFormat();

    // Null when no registered format carries this format's name.
    if (jucePluginFormat == nullptr)
    {
        lastError = formatName (pluginFormat) + " hosting is not compiled in";
        return false;
    }

    if (! pluginFile.exists())
    {
        lastError = "missing binary: " + pluginFile.getFullPathName();
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    jucePluginFormat->findAllTypesForFile (found, pluginFile.getFullPathName());

    if (found.isEmpty())
    {
        lastError = "no " + formatName (pluginFormat) + " plug-in in " + pluginFile.getFullPathName();
        return false;
    }

    // Only the first type is kept, so a binary holding several plug-ins is hosted as its first.
    // Clearing lastError here means error() describes only the latest call.
    pluginDescription = *found.getFirst();
    lastError.clear();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::createInstance (double sampleRate, int blockSize)
{
    auto instance = createUnprepared (sampleRate, blockSize);
    if (instance != nullptr)
        instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::createUnprepared (double sampleRate, int blockSize)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::String message;
    auto instance = formatManager.createPluginInstance (pluginDescription, sampleRate, blockSize, message);

    // JUCE may fail without a message; "no instance" keeps error() from being empty on a null
    // result.
    lastError = instance != nullptr ? juce::String() : (message.isNotEmpty() ? message : juce::String ("no instance"));
    return instance;
}

juce::File PluginHost::pluginFileFor (Format format, const juce::File& binary)
{
    // For VST3, three parents up: from X.vst3/Contents/<arch>-linux/X.so up to X.vst3.
    return format == Format::vst3 ? binary.getParentDirectory().getParentDirectory().getParentDirectory() : binary;
}

juce::String PluginHost::formatName (Format format)
{
    return format == Format::vst3 ? juce::VST3PluginFormat::getFormatName() : juce::VSTPluginFormat::getFormatName();
}

void PluginHost::pumpMessages (int milliseconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    TestWaits::pump (milliseconds);
}

bool PluginHost::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return TestWaits::pumpUntil (condition, timeoutMilliseconds);
}

double PluginHost::millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

juce::AudioPluginFormat* PluginHost::findFormat() const
{
    const auto wanted = formatName (pluginFormat);

    for (auto* candidate : formatManager.getFormats())
        if (candidate->getName() == wanted)
            return candidate;

    return nullptr;
}
