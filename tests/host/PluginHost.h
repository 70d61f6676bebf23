#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Loads one built plug-in binary through JUCE's own hosting, the way a host does: the binary
// is scanned once for its description, instances are created synchronously, and the message
// loop is pumped so that the plug-in's timers and JUCE's VST3 run loop get their turn.
// Every function runs on the message thread.
class PluginHost
{
public:
    enum class Format
    {
        vst3,
        vst2
    };

    // binary: the shared object that the build produced; for VST3 the one inside the bundle.
    PluginHost (Format format, const juce::File& binary);

    // Reads the plug-in's description from the binary. False, with error() telling why,
    // when the binary holds no plug-in of this format.
    bool scan();

    // The description that scan() found, or an empty one before a successful scan.
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }

    // Prepared to play at once, as a host does with an instance it puts on a track (the
    // plug-in tells its host nothing before the host has called it after the set-up). Null,
    // with error() telling why, when the plug-in cannot be created.
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 48000.0, int blockSize = 512);
    // Not prepared: as a host that restores a session into the instance before it activates it.
    std::unique_ptr<juce::AudioPluginInstance> createUnprepared (double sampleRate = 48000.0, int blockSize = 512);

    juce::String error() const { return lastError; }
    Format format() const noexcept { return pluginFormat; }

    // What a host hands to JUCE's format: a VST3 plug-in is its bundle folder, three levels
    // above the shared object (<name>.vst3/Contents/<arch>-linux/<name>.so).
    static juce::File pluginFileFor (Format format, const juce::File& binary);
    static juce::String formatName (Format format);

    // Runs the message loop for the given time.
    static void pumpMessages (int milliseconds);

    // Runs the message loop until the condition holds or the time is up (the time of the
    // release build, scaled for this build: TestWaits::pumpUntil); true when it held. No
    // default time: each wait of a hosted scenario names its own.
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

    // Milliseconds since a reading of juce::Time::getMillisecondCounterHiRes().
    static double millisecondsSince (double start);

private:
    juce::AudioPluginFormat* findFormat() const;

    const Format pluginFormat;
    const juce::File pluginFile;
    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription pluginDescription;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};
